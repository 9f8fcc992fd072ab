// What every window class has in common: its GTK window, showing and hiding,
// and the glue that connects a signal to a handler method. Every handler runs
// under RunGuarded, so no exception ever crosses into GTK.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "ui/dialogs.h"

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

  // Windows opened by this one live as long as it does.
  template <class Form>
  Form* Own(std::unique_ptr<Form> form) {
    Form* raw = form.get();
    owned_.push_back(std::move(form));
    return raw;
  }

 protected:
  TForm();

  GtkWidget* window_;

 private:
  std::vector<std::unique_ptr<TForm>> owned_;
};

// Signal glue. `Handler` is a member function pointer of `Form`.

// "clicked": void Handler().
template <auto Handler, class Form>
void OnClicked(GtkWidget* button, Form* form) {
  auto callback = +[](GtkButton*, gpointer self) {
    auto* f = static_cast<Form*>(self);
    ui::RunGuarded(f->gtk_window(), [f] { (f->*Handler)(); });
  };
  g_signal_connect(button, "clicked", reinterpret_cast<GCallback>(callback), form);
}

// "key-press-event": bool Handler(const GdkEventKey&), true when handled.
template <auto Handler, class Form>
void OnKeyPress(GtkWidget* widget, Form* form) {
  auto callback = +[](GtkWidget*, GdkEventKey* event, gpointer self) -> gboolean {
    auto* f = static_cast<Form*>(self);
    bool handled = false;
    ui::RunGuarded(f->gtk_window(), [&] { handled = (f->*Handler)(*event); });
    return handled;
  };
  g_signal_connect(widget, "key-press-event", reinterpret_cast<GCallback>(callback), form);
}

// "button-press-event": bool Handler(const GdkEventButton&), true when handled.
template <auto Handler, class Form>
void OnButtonPress(GtkWidget* widget, Form* form) {
  auto callback = +[](GtkWidget*, GdkEventButton* event, gpointer self) -> gboolean {
    auto* f = static_cast<Form*>(self);
    bool handled = false;
    ui::RunGuarded(f->gtk_window(), [&] { handled = (f->*Handler)(*event); });
    return handled;
  };
  g_signal_connect(widget, "button-press-event", reinterpret_cast<GCallback>(callback), form);
}

// "delete-event" (the desktop closes the window): void Handler(). The GTK
// window is never destroyed by it; the handler decides what closing means.
template <auto Handler, class Form>
void OnDeleteEvent(GtkWidget* window, Form* form) {
  auto callback = +[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
    auto* f = static_cast<Form*>(self);
    ui::RunGuarded(f->gtk_window(), [f] { (f->*Handler)(); });
    return TRUE;
  };
  g_signal_connect(window, "delete-event", reinterpret_cast<GCallback>(callback), form);
}

}  // namespace pivra
