// The commands that open the other dialogs: add, edit, options and about.
#include "ui/dialogs/add_entry_dialog.h"
#include "ui/dialogs/edit_entry_dialog.h"
#include "ui/dialogs/options_dialog.h"
#include "ui/main_window/main_window.h"
#include "ui/windows/about_window.h"

namespace pivra {

// A new row comes at the end and is shown whatever the filter says, until
// the filter text changes again.
void TForm2::AddEntry() {
  if (store_.read_only()) return;
  std::optional<TData> entry = OpenAddEntryDialog(*this, store_.login_user());
  if (!entry) return;
  entries_.Append(std::move(*entry));
  RefreshCount();
}

// Editing does not run the filter again; the row is redrawn in place.
void TForm2::EditSelectedEntry() {
  if (store_.read_only()) return;
  const std::optional<std::size_t> row = GetSelectedEntry();
  if (!row) return;
  EditRow(*row, *this);
  gtk_widget_grab_focus(VST);
}

bool TForm2::EditRow(std::size_t row, TForm& owner) {
  std::optional<TData> edited = RunEditEntryDialog(owner, entries_.entry(row), store_.login_user());
  if (!edited) return false;
  SetCommentsText(edited->comentarios);
  entries_.SetEntry(row, std::move(*edited));
  return true;
}

void TForm2::MenuItem16Click() {
  OpenOptionsDialog(*this);
}

void TForm2::MenuItem10Click() {
  ShowAboutWindow(*this);
}

}  // namespace pivra
