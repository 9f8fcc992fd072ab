// What every window class has in common: its GTK window, showing and hiding,
// and the windows it keeps alive. Handlers are connected with the glue in
// signal_glue.h.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <utility>
#include <vector>

#include "ui/kit/signal_glue.h"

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

  // The window object behind a GTK window made by a TForm, else null.
  static TForm* FromWindow(GtkWidget* window);

  // The one way a window keeps another alive after the call that opened it:
  // `form` lives as long as this window, or until the next window of the same
  // class that this one adopts takes its place (the earlier one is destroyed
  // then, after the new one is in place).
  template <class Form>
  Form& Adopt(std::unique_ptr<Form> form) {
    Form& raw = *form;
    AdoptForm(std::move(form),
              [](const TForm& kept) { return dynamic_cast<const Form*>(&kept) != nullptr; });
    return raw;
  }

 protected:
  TForm();

  // Destroys the windows adopted so far (the destructor does it too, but a
  // window may need them gone before its own widgets go).
  void DropAdoptedWindows() noexcept;

  GtkWidget* window_;

 private:
  void AdoptForm(std::unique_ptr<TForm> form, bool (*same_class)(const TForm&));

  std::vector<std::unique_ptr<TForm>> adopted_;
};

}  // namespace pivra
