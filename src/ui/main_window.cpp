#include "ui/main_window.h"

#include "ui/app_state.h"
#include "ui/application.h"
#include "ui/login_window.h"

namespace pivra {

TForm2::TForm2(TForm* owner) {
  gtk_widget_set_name(window_, "Form2");
  gtk_window_set_title(gtk_window(), "Pivra 1.3");
  gtk_window_set_default_size(gtk_window(), 850, 497);
  gtk_window_set_position(gtk_window(), GTK_WIN_POS_CENTER);
  if (owner != nullptr) gtk_window_set_transient_for(gtk_window(), owner->gtk_window());
  OnDeleteEvent<&TForm2::FormClose>(window_, this);
  ui::RunGuarded(gtk_window(), [this] { FormCreate(); });
}

void TForm2::FormCreate() {
  // A fresh main window starts with the flags at their initial values; the
  // login state is not read here (it may not be set yet).
  ResetMainWindowFlags();
}

void TForm2::ShowModal() {
  gtk_window_set_modal(gtk_window(), TRUE);
  gtk_widget_show_all(window_);
  showing_modally_ = true;
  ui::RunLoopUntil([this] { return !showing_modally_; });
  showing_modally_ = false;
  gtk_window_set_modal(gtk_window(), FALSE);
  Hide();
}

void TForm2::FormClose() {
  showing_modally_ = false;
  Hide();
  // Closing the main window ends the run: the login window goes last.
  if (Form1 != nullptr) Form1->Close();
}

}  // namespace pivra
