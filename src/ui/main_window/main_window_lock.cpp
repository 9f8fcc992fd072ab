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
#include "ui/kit/modal_gate.h"
#include "ui/kit/secret_clipboard.h"
#include "ui/main_window/auto_lock.h"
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
  RequestLock(LockKind::kManual);
}

void TForm2::LockAutomatically() {
  RequestLock(LockKind::kAutomatic);
}

// Every box, chooser and modal window of the session ends first, as its
// "Cancelar" or "No" would; the lock itself runs once the outermost of them
// has unwound, so that no handler of theirs still holds an entry.
void TForm2::RequestLock(LockKind kind) {
  if (locked_) return;
  if (!lock_requested_ || kind == LockKind::kAutomatic) requested_kind_ = kind;
  lock_requested_ = true;
  gtk_menu_popdown(GTK_MENU(PopupMenu1));
  gtk_menu_popdown(GTK_MENU(PopupMenu2));
  ui::CloseModalsThen([this] {
    ui::RunGuarded(gtk_window(), [this] {
      lock_requested_ = false;
      LockNow(requested_kind_);
    });
  });
}

void TForm2::LockNow(LockKind kind) {
  if (locked_) return;
  if (!StoreBeforeLock(kind)) {
    if (kind == LockKind::kManual) return;  // told; the session stays open with its list
    list_kept_while_locked_ = true;
  }
  RememberView();
  DropAdoptedWindows();
  ui::ClearCopiedSecret();
  if (!list_kept_while_locked_) WipeSession();
  locked_ = true;
  if (auto_lock_) auto_lock_->Stop();
  Hide();
  if (!lock_window_) {
    lock_window_ = std::make_unique<TLockWindow>(
        store_.login_user(),
        TLockWindow::Reports{[this](Secret typed) { Unlock(std::move(typed)); },
                             [this] { EndProgram(); }});
  }
  lock_window_->Show();
}

// Stored as closing stores it. A manual lock asks what closing asks, and a
// store that fails keeps the session open; an automatic one asks nothing.
bool TForm2::StoreBeforeLock(LockKind kind) {
  if (!load_tried_) return true;
  if (kind == LockKind::kManual) return store_.SaveVault(entries_, prompts_) == SaveResult::kDone;
  UnattendedStore stored = store_.SaveVaultUnattended(entries_);
  const bool done = stored.result == SaveResult::kDone;
  unattended_store_ = std::move(stored);
  return done;
}

// The list, the password and any key go; so does the user's lock.
void TForm2::WipeSession() {
  estimates_.StopBackground();
  entries_.Clear();
  const std::string user = store_.login_user();
  const bool read_only = store_.read_only();
  // The old store goes with the password or key it held.
  store_ = VaultStore(AppPaths(), user, Credentials::Classic(Secret()));
  if (read_only) store_.MakeReadOnly();
  lock_.Release();
  load_tried_ = false;
}

// What the automatic lock's store would have told, now that someone is there.
void TForm2::TellWhatTheLockStored() {
  if (!unattended_store_) return;
  const UnattendedStore stored = std::move(*unattended_store_);
  unattended_store_.reset();
  for (const auto& [notice, path] : stored.notices) prompts_.Tell(notice, path);
  for (const std::string& path : stored.unable_to_create) prompts_.ReportUnableToCreate(path);
  for (const std::string& message : stored.errors) prompts_.ReportError(message);
}

void TForm2::StartAutoLock() {
  if (!auto_lock_) {
    LoadedSessionSettings loaded = LoadSessionSettings(AppPaths(), store_.login_user());
    session_settings_ = loaded.settings;
    ui::SetSecretClearSeconds(session_settings_.clipboard_seconds);
    auto_lock_ = std::make_unique<ui::AutoLock>(session_settings_, [this] { LockAutomatically(); });
    OnWindowStateEvent<&TForm2::OnWindowState>(window_, this);
    if (!loaded.notice.empty()) ui::ShowMessage(gtk_window(), loaded.notice);
  }
  auto_lock_->Start();
}

bool TForm2::OnWindowState(const GdkEventWindowState& state) {
  const bool iconified = (state.new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  const bool became = (state.changed_mask & GDK_WINDOW_STATE_ICONIFIED) != 0;
  if (iconified && became && auto_lock_ && !locked_) auto_lock_->Minimized();
  return false;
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
  // user's form between the check and the load. A list kept behind the lock
  // kept the user's lock too.
  LockAttempt attempt;
  if (!list_kept_while_locked_) {
    attempt = TakeUserLock(AppPaths(), user);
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
  locked_ = false;
  lock_window_->Hide();
  if (list_kept_while_locked_) {
    // Nothing was stored or wiped: the list comes back as it was.
    list_kept_while_locked_ = false;
    credentials.reset();
    selected_digests_.clear();
    view_digester_.reset();
  } else {
    store_ = VaultStore(AppPaths(), user, std::move(*credentials));
    if (read_only) store_.MakeReadOnly();
    lock_ = std::move(attempt.lock);
    // Loaded afresh from disk, so what was synchronised meanwhile is there.
    load_tried_ = true;
    if (LoadVaultOnce() == OpenResult::kLoaded) {
      RestoreView();
      RefreshCount();
    }
  }
  ShowAgain();
  TellWhatTheLockStored();
  if (auto_lock_) auto_lock_->Start();
}

}  // namespace pivra
