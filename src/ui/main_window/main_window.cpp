#include "ui/main_window/main_window.h"
#include "ui/windows/lock_window.h"

#include <string>

#include "common/program_version.h"
#include "ui/app/application.h"
#include "ui/kit/message_boxes.h"
#include "ui/kit/modal_gate.h"
#include "ui/kit/pictures.h"
#include "ui/kit/signal_glue.h"
#include "ui/main_window/auto_lock.h"
#include "ui/windows/details_window.h"

namespace pivra {

TForm2::TForm2(VaultStore store, UserLock lock)
    : store_(std::move(store)),
      lock_(std::move(lock)),
      prompts_(GTK_WINDOW(window_)),
      add_picture_(ui::AddPicture()),
      pencil_picture_(ui::PencilPicture()),
      broom_picture_(ui::BroomPicture()),
      shredder_picture_(ui::ShredderPicture()),
      menu_picture_(ui::MenuPicture()),
      eye_picture_(ui::EyePicture(28)) {
  ListenToEntries();
  BuildWindow();
  OnNotify<&TForm2::OnActiveChanged>(window_, "notify::is-active", this);
  ui::RunGuarded(gtk_window(), [this] { FormCreate(); });
}

TForm2::~TForm2() {
  auto_lock_.reset();
  if (lock_requested_) ui::ForgetCloseModals();
  entries_.RemoveListener(this);
  entries_.RemoveListener(&estimates_);
  if (activation_idle_ != 0) g_source_remove(activation_idle_);
  DropAdoptedWindows();
  DisconnectHandlersBelow(window_, this);
  DisconnectHandlersBelow(PopupMenu1, this);
  DisconnectHandlersBelow(PopupMenu2, this);
  gtk_widget_destroy(PopupMenu1);
  gtk_widget_destroy(PopupMenu2);
  g_object_unref(PopupMenu1);
  g_object_unref(PopupMenu2);
  list_.reset();  // lets go of its model while the view is still there
}

void TForm2::FormCreate() {
  // The vault is not read here: the first activation does that.
  if (store_.read_only()) ShowReadOnly();
  for (int k = kPasswordsColumn; k < kColumnCount; ++k) SetColumnShown(k, false);
  gtk_widget_hide(Panel3);
  gtk_widget_grab_focus(NUEVO_ITEM);
}

// A vault on a medium that cannot be written: it is shown, and every command
// that would change the list is off.
void TForm2::ShowReadOnly() {
  const std::string title = std::string(kProgramTitle) + " (solo lectura)";
  gtk_window_set_title(gtk_window(), title.c_str());
  for (GtkWidget* command : {NUEVO_ITEM, BitBtn2, SpeedButton2, MenuItem14, MenuItem8, MenuItem6,
                             modern_cipher_item, merge_item, import_item}) {
    gtk_widget_set_sensitive(command, FALSE);
  }
}

void TForm2::ShowModal() {
  gtk_window_set_modal(gtk_window(), TRUE);
  gtk_widget_show(window_);
  showing_modally_ = true;
  // Being shown counts as an activation even where no window manager hands
  // the new window the focus.
  ScheduleActivation();
  ui::RunLoopUntil([this] { return !showing_modally_; });
  showing_modally_ = false;
  gtk_window_set_modal(gtk_window(), FALSE);
  Hide();
}

void TForm2::ShowAgain() {
  if (locked_ || lock_requested_) return;  // the lock window stands in its place
  gtk_widget_show(window_);
  gtk_window_present(gtk_window());
}

// Activations are handled from the event loop, not inside GTK's focus
// bookkeeping: the load may show boxes that run their own loops.
void TForm2::ScheduleActivation() {
  if (activation_idle_ != 0) return;
  activation_idle_ = RunWhenIdle<&TForm2::ActivateWhenIdle>(this);
}

void TForm2::ActivateWhenIdle() {
  activation_idle_ = 0;
  FormActivate();
}

void TForm2::OnActiveChanged() {
  if (!gtk_window_is_active(gtk_window()) || !gtk_widget_get_visible(window_)) return;
  // Coming back from the box that reported a failed load is not the user's
  // return to the window: showing the report again at once would never end.
  if (ignore_return_activation_) {
    ignore_return_activation_ = false;
    return;
  }
  ScheduleActivation();
}

void TForm2::FormActivate() {
  if (activating_ || !store_.first_activation()) return;
  load_tried_ = true;
  const OpenResult result = LoadVaultOnce();
  if (result == OpenResult::kAlreadyLoaded) return;
  if (result == OpenResult::kLoaded) {
    RefreshCount();
  } else if (!gtk_window_is_active(gtk_window())) {
    ignore_return_activation_ = true;
  }
  StartAutoLock();
}

// The store's load, with the window's flags settled however it ends. The
// store itself marks any load that did not succeed, so that closing never
// stores what it left over the files.
OpenResult TForm2::LoadVaultOnce() {
  activating_ = true;
  try {
    const OpenResult result = store_.OpenVault(entries_, prompts_);
    // Copies a sync tool left beside the vault are offered for merging at
    // once, while nothing else has been done with the list.
    if (result == OpenResult::kLoaded) {
      static_cast<void>(store_.MergeConflictCopies(entries_, prompts_));
    }
    SettleActivationFlags();
    return result;
  } catch (const std::exception& error) {
    SettleActivationFlags();
    ui::ReportUncaughtError(gtk_window(), error.what());
  } catch (...) {
    SettleActivationFlags();
    ui::ReportUncaughtError(gtk_window(), "Unknown error");
  }
  return store_.first_activation() ? OpenResult::kFailed : OpenResult::kLoaded;
}

void TForm2::SettleActivationFlags() {
  activating_ = false;
}

// The window hears of each change before its view does, so that the row it
// remembers as focused is right when the view moves the cursor.
void TForm2::ListenToEntries() {
  entries_.AddListener(this);
  entries_.AddListener(&estimates_);
}

// Every row of the list may be new: none of the old ones is focused any more.
void TForm2::RowsReplaced(const EntryList&) {
  last_focused_row_.reset();
}

void TForm2::RowsDeleted(const EntryList&, std::span<const std::size_t> removed) {
  last_focused_row_ = EntryList::IndexAfterRemoval(last_focused_row_, removed);
}

void TForm2::FormClose() {
  // Closed before the vault was ever read there is nothing to store, and the
  // empty list must not replace the vault. After a failed load the store
  // itself keeps the unread vault from being overwritten.
  if (load_tried_ && store_.SaveVault(entries_, prompts_) == SaveResult::kFailed) return;
  EndProgram();
}

void TForm2::EndProgram() {
  estimates_.StopBackground();
  showing_modally_ = false;
  Hide();
  // Closing the main window ends the run: start-up closes the login window last.
  if (on_closed_) on_closed_();
}

bool TForm2::Panel5MouseDown(const GdkEventButton& button) {
  if (button.button != 1 || button.type != GDK_BUTTON_PRESS) return false;
  panel5_pressed_ = true;
  panel5_bevel_ = Bevel::kLowered;
  gtk_widget_queue_draw(Panel5);
  return true;
}

bool TForm2::Panel5MouseUp(const GdkEventButton& button) {
  if (button.button != 1 || !panel5_pressed_) return false;
  panel5_pressed_ = false;
  panel5_bevel_ = Bevel::kRaised;
  gtk_widget_queue_draw(Panel5);
  GtkAllocation box;
  gtk_widget_get_allocation(Panel5, &box);
  const bool inside =
      button.x >= 0 && button.y >= 0 && button.x < box.width && button.y < box.height;
  if (inside) Panel5Click();
  return true;
}

void TForm2::Panel5Click() {
  ShowCommentsPanel(false);
}

}  // namespace pivra
