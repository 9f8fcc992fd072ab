// The commands that open the other dialogs: add, edit, options and about.
#include "ui/about_window.h"
#include "ui/add_entry_dialog.h"
#include "ui/edit_entry_dialog.h"
#include "ui/main_window.h"
#include "ui/options_dialog.h"

namespace pivra {

// A new row comes at the end and is shown whatever the filter says, until
// the filter text changes again.
void TForm2::AddEntry() {
  std::optional<TData> entry = OpenAddEntryDialog(*this);
  if (!entry) return;
  entries_.Append(std::move(*entry));
  list_->RowAppended();
  RefreshCount();
}

// Editing does not run the filter again; the row is redrawn in place.
void TForm2::EditSelectedEntry() {
  const std::optional<std::size_t> row = GetSelectedEntry();
  if (!row) return;
  if (std::optional<TData> edited = RunEditEntryDialog(*this, entries_.entry(*row))) {
    SetCommentsText(edited->comentarios);
    entries_.SetEntry(*row, std::move(*edited));
    list_->RowChanged(*row);
  }
  gtk_widget_grab_focus(VST);
}

void TForm2::MenuItem16Click() {
  OpenOptionsDialog(*this);
}

void TForm2::MenuItem10Click() {
  ShowAboutWindow(*this);
}

}  // namespace pivra
