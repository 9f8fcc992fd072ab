// The dialog of "Importar…": the file chosen, its format (preselected when
// the content shows it) and what importing it would do to the list, worked
// out before anything changes. Choosing another format works it out again.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "interop/entry_format.h"
#include "interop/import_preview.h"
#include "ui/kit/modal_form.h"
#include "vault/entry_list.h"

namespace pivra {

// Shows a fresh dialog modally above `owner`, which keeps it hidden until the
// next one, for the file at `path` against the list `current`; `today` is the
// date of entries without one. After "Importar", what to add to the list;
// nullopt when the dialog was closed otherwise. The closed dialog keeps no
// entry.
std::optional<interop::ImportPreview> OpenImportDialog(TForm& owner, const std::string& path,
                                                       std::optional<interop::Format> detected,
                                                       const EntryList& current,
                                                       const std::string& today);

class TImportDialog : public TModalForm {
 public:
  TImportDialog(std::string path, std::optional<interop::Format> detected, const EntryList& current,
                std::string today);

  GtkWidget* label_file;
  GtkWidget* combo_format;  // every format that can be read, in AllFormats order
  GtkWidget* table_counts;  // the three counts below, hidden when there are none
  GtkWidget* label_found;
  GtkWidget* label_already;
  GtkWidget* label_to_add;
  GtkWidget* label_message;    // why nothing can be imported, when so
  GtkWidget* box_left_behind;  // what could not be carried, one line per kind
  GtkWidget* box_warnings;     // what a stricter reader would have refused
  GtkWidget* button_importar;  // the default, only when there is something to add
  GtkWidget* button_cancelar;  // Escape presses it

  // The format the combo shows, when it shows one.
  std::optional<interop::Format> ChosenFormat() const;
  // The file's entries read as ChosenFormat, when they could be.
  const std::optional<interop::ImportPreview>& preview() const { return preview_; }
  // What "Importar" accepted, once.
  std::optional<interop::ImportPreview> TakeAccepted();
  // Drops the entries read.
  void Forget() { preview_.reset(); }

  // Handlers.
  void FormatChanged();
  void ImportarClick();
  void CancelarClick() { CloseModal(ModalResult::kCancel); }

 private:
  void BuildWindow(std::optional<interop::Format> detected);
  GtkWidget* BuildFileRows(std::optional<interop::Format> detected);
  GtkWidget* BuildSummary();
  GtkWidget* BuildButtons();
  void ReadFile();
  void ReadUndetected();
  void ShowSummary();
  void ShowNothingToImport(const std::string& why, bool error);

  std::string path_;
  const EntryList& current_;
  std::string today_;
  std::vector<interop::Format> formats_;  // the combo's rows
  std::optional<interop::ImportPreview> preview_;
  bool accepted_ = false;
};

}  // namespace pivra
