// The new-user window (Form3): a user name and a master password typed twice.
// It lives for the whole run and is only shown and hidden; while it is shown
// the login window is hidden.
#pragma once

#include <functional>
#include <utility>

#include "ui/kit/form.h"
#include "ui/kit/strength_meter.h"

namespace pivra {

class TForm3 : public TForm {
 public:
  TForm3();

  GtkWidget* Label2;
  GtkWidget* ed_name_user;
  GtkWidget* Label3;
  GtkWidget* ed_crear_pass;
  ui::StrengthMeter strength_pass;  // bar under ed_crear_pass, word at its right end
  GtkWidget* Label4;
  GtkWidget* ed_repita_pass;
  GtkWidget* SB_crear_usuario;
  GtkWidget* SB_close;

  // What the window reports once it has hidden itself; start-up decides what
  // comes next.
  struct Reports {
    std::function<void()> created;  // CREAR USUARIO made the user
    std::function<void()> closed;   // CERRAR, or the desktop closed it
  };
  void SetReports(Reports reports) { reports_ = std::move(reports); }

  // Shows the window with typing going to the user-name field.
  void ShowNewUser();

  // Handlers.
  void SB_crear_usuarioClick();
  void SB_closeClick();

 private:
  void BuildControls(GtkWidget* fixed);
  void ClearFields();

  Reports reports_;
};

}  // namespace pivra
