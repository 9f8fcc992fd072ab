// What every window class has in common: its GTK window, showing and hiding,
// and the windows it keeps alive. Handlers are connected with the glue in
// signal_glue.h.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/signal_glue.h"

namespace pivra {

class TForm {
 public:
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;
  virtual ~TForm();

  GtkWidget* window() const { return window_; }
  GtkWindow* gtk_window() const { return GTK_WINDOW(window_); }
  bool Visible() const { return gtk_widget_get_visible(window_); }
  void Hide() { gtk_widget_hide(window_); }

  // The one way a window keeps another alive after the call that opened it:
  // `form` lives as long as this window, or until the next window kept under
  // the same `slot` takes its place (the earlier one is destroyed then).
  template <class Form>
  Form* Keep(const char* slot, std::unique_ptr<Form> form) {
    Form* raw = form.get();
    KeepForm(slot, std::move(form));
    return raw;
  }
  // The window kept under `slot` if it is a `Form`, else null.
  template <class Form>
  Form* Kept(const char* slot) const {
    return dynamic_cast<Form*>(KeptForm(slot));
  }

 protected:
  TForm();

  // Destroys the windows kept so far (the destructor does it too, but a
  // window may need them gone before its own widgets go).
  void DropKeptWindows() noexcept;

  GtkWidget* window_;

 private:
  void KeepForm(const char* slot, std::unique_ptr<TForm> form);
  TForm* KeptForm(const char* slot) const;

  std::vector<std::pair<std::string, std::unique_ptr<TForm>>> kept_;
};

}  // namespace pivra
