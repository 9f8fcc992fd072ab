// The main window (Form2). For now it is an empty window: it is created at
// start-up (never shown) and afresh at each login, shown modally, and closing
// it closes the login window, which ends the program.
#pragma once

#include "ui/form.h"

namespace pivra {

class TForm2 : public TForm {
 public:
  // `owner`: the window that creates it (the login window at login), whose
  // window it stays above.
  explicit TForm2(TForm* owner = nullptr);

  // Shows the window modally; returns when it has closed or the application
  // has ended.
  void ShowModal();
  bool ShowingModally() const { return showing_modally_; }

  // Handlers.
  void FormCreate();
  void FormClose();

 private:
  bool showing_modally_ = false;
};

}  // namespace pivra
