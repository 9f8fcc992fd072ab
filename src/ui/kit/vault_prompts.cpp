#include "ui/kit/vault_prompts.h"

#include "ui/kit/message_boxes.h"

namespace pivra::ui {
namespace {

std::string SaveAfterFailedLoadText(const std::string& kept_copy_path) {
  std::string question =
      "No se pudo leer la base de datos al abrirla, así que la lista actual puede estar "
      "incompleta.\n¿Guardar la lista actual de todos modos?";
  if (!kept_copy_path.empty()) {
    question += " Se conservará una copia del archivo anterior en \"" + kept_copy_path + "\".";
  }
  return question + "\nSi responde No, no se guardará nada.";
}

std::string StoreConflictCopyText(const std::string& conflict_copy_path) {
  return "La base de datos cambió en el disco desde que se abrió: otro programa u otra "
         "computadora la modificó.\n\n¿Conservar las dos? La lista actual se guardará en un "
         "archivo nuevo:\n\"" +
         conflict_copy_path +
         "\"\ny la base de datos del disco y su copia de respaldo quedarán como están."
         "\n\nSi responde No, la lista actual reemplazará a la base de datos del disco.";
}

}  // namespace

std::string VaultQuestionText(VaultQuestion question, const std::string& path) {
  switch (question) {
    case VaultQuestion::kOpenBackup:
      return "Deseas Abrir y cargar la base de datos BACKUP ?";
    case VaultQuestion::kUseBackup:
      return "Usar el archivo BACKUP de ahora en adelante?";
    case VaultQuestion::kSaveAfterFailedLoad:
      return SaveAfterFailedLoadText(path);
    case VaultQuestion::kStoreConflictCopy:
      return StoreConflictCopyText(path);
  }
  return {};
}

std::string VaultNoticeText(VaultNotice notice, const std::string& path) {
  switch (notice) {
    case VaultNotice::kVaultLeftAsIs:
      return "No se pudo leer la base de datos al abrirla. Los archivos se dejaron en el disco "
             "tal como estaban; no se guardó nada.";
    case VaultNotice::kKeepCopyFailed:
      return "No se pudo guardar una copia del archivo anterior en \"" + path +
             "\". No se guardó nada.";
    case VaultNotice::kBackupNotRefreshed:
      return BackupNotRefreshedText(path);
  }
  return {};
}

std::string UnableToCreateFileText(const std::string& path) {
  return "Unable to create file \"" + path + "\"";
}

bool WindowVaultPrompts::Ask(VaultQuestion question, const std::string& path) {
  const std::string text = VaultQuestionText(question, path);
  // Keeping both files loses nothing: that answer is the default, and a box
  // closed without an answer takes it.
  if (question == VaultQuestion::kStoreConflictCopy) return ConfirmUnlessDeclined(parent_, text);
  return Confirm(parent_, text);
}

void WindowVaultPrompts::Tell(VaultNotice notice, const std::string& path) {
  ShowMessage(parent_, VaultNoticeText(notice, path));
}

void WindowVaultPrompts::ReportError(const std::string& message) {
  ReportUncaughtError(parent_, message);
}

void WindowVaultPrompts::ReportUnableToCreate(const std::string& path) {
  ReportUncaughtError(parent_, UnableToCreateFileText(path));
}

}  // namespace pivra::ui
