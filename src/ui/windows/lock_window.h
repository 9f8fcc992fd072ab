// The small window shown in the main window's place while a session is
// locked: the user's name, a masked password field and "Desbloquear".
// It only reports: the main window decides what a typed password does.
#pragma once

#include <functional>
#include <string>

#include "common/secret.h"
#include "ui/kit/form.h"

namespace pivra {

class TLockWindow : public TForm {
 public:
  struct Reports {
    // "Desbloquear" or Enter, with what was typed (the field is emptied).
    std::function<void(Secret typed)> unlock;
    // The window was closed: the program ends as closing the main window does.
    std::function<void()> closed;
  };
  TLockWindow(const std::string& user, Reports reports);

  GtkWidget* ed_password;
  GtkWidget* button_desbloquear;

  void Show();
  // After a wrong password: the field emptied and focused again.
  void AskAgain();

 private:
  void UnlockClick();
  bool PasswordKeyPress(const GdkEventKey& key);
  void CloseClick();

  Reports reports_;
};

}  // namespace pivra
