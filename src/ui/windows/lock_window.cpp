/*
 * Builds the lock window, which shows the user's name in bold, a prompt whose mnemonic leads to a
 * masked field, and a Desbloquear button. The button and Enter in the field both reach
 * UnlockClick. UnlockClick copies the typed text into a Secret, empties the field and hands the
 * Secret to reports_.unlock. The caller answers a wrong password with AskAgain. Closing the window
 * hides it and then calls reports_.closed.
 */
#include "ui/windows/lock_window.h"

#include <gdk/gdkkeysyms.h>

#include <utility>

#include "common/program_version.h"
#include "ui/kit/widgets.h"

namespace pivra {

TLockWindow::TLockWindow(const std::string& user, Reports reports) : reports_(std::move(reports)) {
  gtk_widget_set_name(window_, "LockWindow");
  const std::string title = std::string(kProgramTitle) + " - bloqueado";
  gtk_window_set_title(gtk_window(), title.c_str());
  gtk_window_set_resizable(gtk_window(), FALSE);
  gtk_window_set_position(gtk_window(), GTK_WIN_POS_CENTER);
  gtk_container_set_border_width(GTK_CONTAINER(window_), 16);
  GtkWidget* column = gtk_vbox_new(FALSE, 8);
  gtk_container_add(GTK_CONTAINER(window_), column);

  GtkWidget* name = gtk_label_new(nullptr);
  // The name is escaped, so characters such as < or & in it are shown as text inside the bold
  // markup.
  gchar* markup = g_markup_printf_escaped("<b>%s</b>", user.c_str());
  gtk_label_set_markup(GTK_LABEL(name), markup);
  g_free(markup);
  ui::SetAccessibleName(name, user.c_str());
  gtk_box_pack_start(GTK_BOX(column), name, FALSE, FALSE, 0);
  GtkWidget* prompt = gtk_label_new_with_mnemonic("La sesión está bloqueada. _Clave maestra:");
  gtk_misc_set_alignment(GTK_MISC(prompt), 0.0f, 0.5f);
  gtk_box_pack_start(GTK_BOX(column), prompt, FALSE, FALSE, 0);

  ed_password = gtk_entry_new();
  gtk_widget_set_name(ed_password, "ed_password");
  gtk_entry_set_visibility(GTK_ENTRY(ed_password), FALSE);
  gtk_entry_set_width_chars(GTK_ENTRY(ed_password), 28);
  // Alt with the underlined C in the prompt moves the focus to the field.
  gtk_label_set_mnemonic_widget(GTK_LABEL(prompt), ed_password);
  ui::SetAccessibleName(ed_password, "Clave maestra");
  gtk_box_pack_start(GTK_BOX(column), ed_password, FALSE, FALSE, 0);

  button_desbloquear = gtk_button_new_with_label("Desbloquear");
  gtk_widget_set_name(button_desbloquear, "button_desbloquear");
  ui::SetAccessibleName(button_desbloquear, "Desbloquear");
  GtkWidget* row = gtk_hbutton_box_new();
  gtk_button_box_set_layout(GTK_BUTTON_BOX(row), GTK_BUTTONBOX_END);
  gtk_container_add(GTK_CONTAINER(row), button_desbloquear);
  gtk_box_pack_start(GTK_BOX(column), row, FALSE, FALSE, 0);

  OnClicked<&TLockWindow::UnlockClick>(button_desbloquear, this);
  OnKeyPress<&TLockWindow::PasswordKeyPress>(ed_password, this);
  OnDeleteEvent<&TLockWindow::CloseClick>(window_, this);
  gtk_widget_show_all(column);
}

void TLockWindow::Show() {
  gtk_widget_show(window_);
  gtk_window_present(gtk_window());
  // After being presented, the window puts the focus in the field, ready for typing.
  gtk_widget_grab_focus(ed_password);
}

void TLockWindow::AskAgain() {
  ui::ClearEntry(ed_password);
  gtk_widget_grab_focus(ed_password);
}

void TLockWindow::UnlockClick() {
  // The text is copied into the Secret before the field is emptied; the pointer returned by the
  // entry belongs to it and does not survive the clear.
  Secret typed(gtk_entry_get_text(GTK_ENTRY(ed_password)));
  ui::ClearEntry(ed_password);
  // With no unlock callback, the typed Secret is simply dropped when this method returns.
  if (reports_.unlock) reports_.unlock(std::move(typed));
}

bool TLockWindow::PasswordKeyPress(const GdkEventKey& key) {
  // Both Return and the keypad's Enter unlock; any other key returns false and reaches the field
  // as usual.
  if (key.keyval != GDK_KEY_Return && key.keyval != GDK_KEY_KP_Enter) return false;
  UnlockClick();
  return true;
}

void TLockWindow::CloseClick() {
  // The window is hidden before closed is reported.
  Hide();
  if (reports_.closed) reports_.closed();
}

}  // namespace pivra
