// "Importar…" and "Exportar…": entries in from another program's file, and
// the list out to a file in clear text.
#include <sys/stat.h>

#include "interop/entry_files.h"
#include "ui/app/app_state.h"
#include "ui/dialogs/export_dialog.h"
#include "ui/dialogs/import_dialog.h"
#include "ui/kit/file_choosers.h"
#include "ui/kit/message_boxes.h"
#include "ui/kit/widgets.h"
#include "ui/main_window/main_window.h"

namespace pivra {
namespace {

// The name the save chooser offers, with the extension other programs expect.
std::string SuggestedName(interop::Format format) {
  switch (format) {
    case interop::Format::kKeePassXml:
      return "pivra.xml";
    case interop::Format::kCsv:
      return "pivra.csv";
    default:
      return "pivra.jsonl";
  }
}

// A path in a box: its bytes may not be UTF-8.
std::string Quoted(const std::string& path) {
  return "«" + ui::ShownText(path) + "»";
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::string ExportedText(std::size_t n, const std::string& path) {
  const std::string what =
      n == 1 ? "Se exportó 1 entrada a " : "Se exportaron " + std::to_string(n) + " entradas a ";
  return what + Quoted(path) +
         ".\n\nEl archivo tiene las contraseñas sin cifrar: guárdelo en un lugar seguro y "
         "bórrelo cuando ya no lo necesite.";
}

}  // namespace

// The file is read and compared with the list before anything changes; what
// "Importar" accepts comes at the end of the list, as "Nuevo" adds.
void TForm2::OnImport() {
  if (store_.read_only()) return;
  const std::optional<std::string> path =
      ui::ChooseFileToOpen(gtk_window(), "Importar entradas", "Abrir", g_get_home_dir());
  if (!path) return;
  std::optional<interop::Format> detected;
  try {
    detected = interop::DetectFileFormat(*path);
  } catch (const interop::EntryFileError& e) {
    ui::ShowError(gtk_window(), "No se puede importar el archivo; la lista no cambió.\n\n" +
                                    ui::ShownText(e.what()));
    return;
  }
  std::optional<interop::ImportPreview> accepted =
      OpenImportDialog(*this, *path, detected, entries_, TodayDateText());
  if (!accepted) return;
  entries_.Reserve(entries_.size() + accepted->to_add.size());
  for (TData& entry : accepted->to_add) entries_.Append(std::move(entry));
  RefreshCount();
}

// Never replaces a file without asking, and writes the new one whole or not
// at all, readable by its owner only.
void TForm2::OnExport() {
  const std::optional<interop::Format> format = ChooseExportFormat(*this, entries_.size());
  if (!format) return;
  const std::optional<std::string> path = ui::ChooseFileToSave(
      gtk_window(), "Exportar entradas", "Guardar", g_get_home_dir(), SuggestedName(*format));
  if (!path) return;
  const bool replace = Exists(*path);
  if (replace &&
      !ui::Confirm(gtk_window(), "El archivo " + Quoted(*path) +
                                     " ya existe. ¿Reemplazarlo por la lista exportada?")) {
    return;
  }
  try {
    interop::WriteEntryFile(*path, entries_, *format, replace);
  } catch (const interop::EntryFileError& e) {
    ui::ShowError(gtk_window(), "No se pudo exportar la lista; no se escribió nada.\n\n" +
                                    ui::ShownText(e.what()));
    return;
  }
  ui::ShowInformation(gtk_window(), ExportedText(entries_.size(), *path));
}

}  // namespace pivra
