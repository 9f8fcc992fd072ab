// The main window's own commands: delete, reveal the passwords, select all
// or none, the details window, the web pages and the backup.
#include <memory>

#include "ui/app/app_state.h"
#include "ui/kit/browser_opener.h"
#include "ui/kit/lists.h"
#include "ui/kit/message_boxes.h"
#include "ui/main_window/main_window.h"
#include "ui/windows/details_window.h"
#include "vault/entry_web_address.h"

namespace pivra {

void TForm2::DeleteSelectedEntries() {
  if (store_.read_only() || !GetSelectedEntry()) return;
  if (!ui::Confirm(gtk_window(), "Are you sure you want to delete this items ?")) return;
  comments_follow_focus_ = false;
  entries_.DeleteSelected();
  SetCommentsText("");
  RefreshCount();
}

void TForm2::SpeedButton9Click() {
  const bool down = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(SpeedButton9));
  if (!down) {
    SetColumnShown(kPasswordsColumn, false);
    return;
  }
  if (ui::Confirm(gtk_window(), "Confirmas ver todos tus passwords ?")) {
    SetColumnShown(kPasswordsColumn, true);
    return;
  }
  g_signal_handler_block(SpeedButton9, reveal_clicked_id_);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(SpeedButton9), FALSE);
  g_signal_handler_unblock(SpeedButton9, reveal_clicked_id_);
}

void TForm2::MenuItem11Click() {
  entries_.SelectAllVisible();
  list_->ShowSelectionOfList();
  VSTChange();
}

void TForm2::MenuItem12Click() {
  entries_.SelectNone();
  list_->ShowSelectionOfList();
  VSTChange();
}

bool TForm2::VSTButtonPress(const GdkEventButton& button) {
  if (button.type == GDK_2BUTTON_PRESS && button.button == 1) {
    // The view's own handling of the press is over; the details window runs
    // its loop from the event loop, not inside the press.
    RunWhenIdle<&TForm2::VSTDblClick>(this);
    return true;
  }
  if (button.type != GDK_BUTTON_PRESS) return false;
  if (button.window != gtk_tree_view_get_bin_window(GTK_TREE_VIEW(VST))) return false;  // header
  const bool on_row = gtk_tree_view_get_path_at_pos(GTK_TREE_VIEW(VST), static_cast<gint>(button.x),
                                                    static_cast<gint>(button.y), nullptr, nullptr,
                                                    nullptr, nullptr);
  // A click in the list, plain, with Ctrl or with Shift, acts on the rows
  // shown: a row that the filter hid stays selected only until then, so no
  // command reaches a row that the user no longer sees. The view's own
  // handling of the left button follows.
  if (on_row || button.button == 3) entries_.DeselectHidden();
  if (button.button != 3) return false;
  // A right click selects the row under it first (a selected row keeps the
  // selection it is part of); on no row it clears the selection.
  if (!ui::SelectRowUnderPointer(VST, button, /*keep_selection=*/true)) {
    gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(GTK_TREE_VIEW(VST)));
  }
  ShowListMenu(button.button, button.time);
  return true;
}

TForm4& TForm2::FillDetailsWindow(const TData& entry) {
  TForm4& details = Adopt(std::make_unique<TForm4>());
  details.OnClosed([this] { ShowAgain(); });
  details.Fill(entry);
  return details;
}

void TForm2::OpenDetails(std::size_t row, bool modal) {
  Hide();
  TForm4& details = FillDetailsWindow(entries_.entry(row));
  // The main window is hidden meanwhile, so the row stays where it is.
  details.CopiesFrom([this, row]() -> const TData* {
    return row < entries_.size() ? &entries_.entry(row) : nullptr;
  });
  if (!modal) OpenEntryWeb(entries_.entry(row), ui::AppAddressOpener());
  if (modal) {
    details.ShowModal();
  } else {
    details.ShowNonModal();
  }
}

void TForm2::VSTDblClick() {
  if (const std::optional<std::size_t> row = PeekSelectedEntry()) OpenDetails(*row, true);
}

void TForm2::MenuItem4Click() {
  if (const std::optional<std::size_t> row = PeekSelectedEntry()) OpenDetails(*row, false);
}

void TForm2::MenuItem7Click() {
  const std::optional<std::size_t> row = PeekSelectedEntry();
  if (!row) return;
  gtk_window_iconify(gtk_window());
  OpenEntryWeb(entries_.entry(*row), ui::AppAddressOpener());
}

void TForm2::MenuItem6Click() {
  if (!load_tried_) return;  // the vault was never read: there is nothing to go back from
  if (store_.read_only()) return;
  const BackupResult result = store_.OpenBackupVault(entries_, prompts_);
  if (result != BackupResult::kLoaded && result != BackupResult::kFailed) return;
  RefreshCount();
}

}  // namespace pivra
