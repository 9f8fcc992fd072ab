// Signal glue beside form.h's, for signals with no arguments of their own
// ("changed", "activate", "cursor-changed", ...) and for button releases.
// Every handler runs under RunGuarded, so no exception crosses into GTK.
#pragma once

#include <gtk/gtk.h>

#include "ui/dialogs.h"

namespace pivra {

// void Handler(). Returns the handler id (for blocking it).
template <auto Handler, class Form>
gulong OnSignal(gpointer instance, const char* signal, Form* form) {
  auto callback = +[](gpointer, gpointer self) {
    auto* f = static_cast<Form*>(self);
    ui::RunGuarded(f->gtk_window(), [f] { (f->*Handler)(); });
  };
  return g_signal_connect(instance, signal, reinterpret_cast<GCallback>(callback), form);
}

// "button-release-event": bool Handler(const GdkEventButton&), true when handled.
template <auto Handler, class Form>
void OnButtonRelease(GtkWidget* widget, Form* form) {
  auto callback = +[](GtkWidget*, GdkEventButton* event, gpointer self) -> gboolean {
    auto* f = static_cast<Form*>(self);
    bool handled = false;
    ui::RunGuarded(f->gtk_window(), [&] { handled = (f->*Handler)(*event); });
    return handled;
  };
  g_signal_connect(widget, "button-release-event", reinterpret_cast<GCallback>(callback), form);
}

// Drops every handler that `data` connected on `root` and the widgets below
// it, so that tearing the widgets down calls nothing of an object being
// destroyed.
void DisconnectHandlersBelow(GtkWidget* root, gpointer data);

}  // namespace pivra
