// "Bloquear" (window menu, Ctrl+L) and the automatic lock: the list is
// stored as closing stores it, every other window of the session closes, the
// list, the password and any key are wiped and the user's lock released; a
// small lock window takes the main window's place until the password is
// typed again, and the main window then comes back as it was.
#include <gdk/gdkkeysyms.h>

#include <map>
#include <utility>

#include "accounts/user_unlock.h"
#include "ui/app/app_state.h"
#include "ui/kit/background_work.h"
#include "ui/kit/message_boxes.h"
#include "ui/kit/secret_clipboard.h"
#include "ui/main_window/main_window.h"
#include "ui/windows/lock_window.h"

namespace pivra {

bool TForm2::LockShortcut(const GdkEventKey& key) {
  if ((key.state & GDK_CONTROL_MASK) == 0) return false;
  if (key.keyval != GDK_KEY_l && key.keyval != GDK_KEY_L) return false;
  LockSession();
  return true;
}

void TForm2::LockSession() {
  if (locked_) return;
  // Stored as closing stores it: a store that needs an answer asks it, and
  // one that fails keeps the session open with its list.
  if (load_tried_ && store_.SaveVault(entries_, prompts_) == SaveResult::kFailed) return;
  RememberView();
  DropAdoptedWindows();
  ui::ClearCopiedSecret();
  estimates_.StopBackground();
  entries_.Clear();
  const std::string user = store_.login_user();
  const bool read_only = store_.read_only();
  // The old store goes with the password or key it held.
  store_ = VaultStore(AppPaths(), user, Credentials::Classic(Secret()));
  if (read_only) store_.MakeReadOnly();
  lock_.Release();
  load_tried_ = false;
  locked_ = true;
  Hide();
  if (!lock_window_) {
    lock_window_ = std::make_unique<TLockWindow>(
        user, TLockWindow::Reports{[this](Secret typed) { Unlock(std::move(typed)); },
                                   [this] { EndProgram(); }});
  }
  lock_window_->Show();
}

// What the main window shows, kept across the lock without any entry: the
// filter stays in its field, the selection as keyed digests of the rows.
void TForm2::RememberView() {
  selected_digests_.clear();
  view_digester_ = std::make_unique<EntryDigester>(EntryDigester::WithRandomKey());
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_.row(i).selected)
      selected_digests_.push_back(view_digester_->Of(entries_.entry(i)));
  }
  GtkAdjustment* scroll = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(VST_scroll));
  scroll_position_ = gtk_adjustment_get_value(scroll);
}

void TForm2::RestoreView() {
  ApplyFilter(gtk_combo_box_get_active(GTK_COMBO_BOX(ComboBox1)),
              gtk_entry_get_text(GTK_ENTRY(ed_filter)));
  if (view_digester_) {
    std::map<EntryDigest, std::size_t> wanted;
    for (const EntryDigest& d : selected_digests_) ++wanted[d];
    for (std::size_t i = 0; i < entries_.size() && !wanted.empty(); ++i) {
      const auto found = wanted.find(view_digester_->Of(entries_.entry(i)));
      if (found == wanted.end()) continue;
      entries_.SetSelected(i, true);
      if (--found->second == 0) wanted.erase(found);
    }
  }
  selected_digests_.clear();
  view_digester_.reset();
  GtkAdjustment* scroll = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(VST_scroll));
  gtk_adjustment_set_value(scroll, scroll_position_);
}

void TForm2::Unlock(Secret typed) {
  const std::string user = store_.login_user();
  GtkWindow* parent = lock_window_->gtk_window();
  const bool read_only = store_.read_only();
  // The user's lock first, as at the login: no other program may change the
  // user's form between the check and the load.
  LockAttempt attempt = TakeUserLock(AppPaths(), user);
  if (attempt.outcome == LockAttempt::Outcome::kBusy) {
    ui::ShowMessage(parent, "El usuario \"" + user +
                                "\" está abierto en otro programa. Ciérrelo y vuelva a "
                                "desbloquear.");
    lock_window_->AskAgain();
    return;
  }
  if (attempt.outcome == LockAttempt::Outcome::kFailed && !read_only) {
    ui::ShowError(parent, "No se pudo tomar el bloqueo del usuario; sigue bloqueado.");
    lock_window_->AskAgain();
    return;
  }
  std::optional<Credentials> credentials;
  try {
    const ui::WorkEnd end = ui::RunInBackground(
        lock_window_->window(), [&] { credentials = UnlockUser(AppPaths(), user, typed.view()); });
    typed.clear();
    if (end == ui::WorkEnd::kWindowClosed) {
      credentials.reset();
      EndProgram();
      return;
    }
  } catch (const std::exception& error) {
    ui::ShowError(parent, error.what());
    lock_window_->AskAgain();
    return;
  }
  if (!credentials) {
    ui::ShowMessage(parent, "la clave NO es correcta");
    lock_window_->AskAgain();
    return;
  }
  store_ = VaultStore(AppPaths(), user, std::move(*credentials));
  if (read_only) store_.MakeReadOnly();
  lock_ = std::move(attempt.lock);
  locked_ = false;
  lock_window_->Hide();
  // Loaded afresh from disk, so what was synchronised meanwhile is there.
  load_tried_ = true;
  if (LoadVaultOnce() == OpenResult::kLoaded) {
    RestoreView();
    RefreshCount();
  }
  ShowAgain();
}

}  // namespace pivra
