// The dialog of "Exportar…": the format of the file, how many entries go
// into it, and the warning that it will hold the passwords in clear text.
// The file itself is chosen after it.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "interop/entry_format.h"
#include "ui/kit/modal_form.h"

namespace pivra {

// The sentence the dialog warns with.
extern const char* const kClearTextWarning;

// Shows a fresh dialog modally above `owner`, which keeps it hidden until the
// next one, for a list of `entry_count` entries. The format chosen with
// "Exportar…"; nullopt when the dialog was closed otherwise.
std::optional<interop::Format> ChooseExportFormat(TForm& owner, std::size_t entry_count);

class TExportDialog : public TModalForm {
 public:
  explicit TExportDialog(std::size_t entry_count);

  GtkWidget* combo_format;  // every format that can be written, in AllFormats order
  GtkWidget* label_count;
  GtkWidget* label_warning;
  GtkWidget* button_exportar;  // the default: Enter presses it
  GtkWidget* button_cancelar;  // Escape presses it

  std::optional<interop::Format> ChosenFormat() const;

  // Handlers.
  void ExportarClick() { CloseModal(ModalResult::kOk); }
  void CancelarClick() { CloseModal(ModalResult::kCancel); }

 private:
  GtkWidget* BuildFormatRow();
  GtkWidget* BuildWarning();
  GtkWidget* BuildButtons();

  std::vector<interop::Format> formats_;  // the combo's rows
};

}  // namespace pivra
