// Connects GTK signals to handler methods of a window. `Handler` is a member
// function pointer of `Form`, which has gtk_window(); every handler runs under
// RunGuarded, so no exception ever crosses into GTK.
#pragma once

#include <gtk/gtk.h>

#include "ui/kit/message_boxes.h"

namespace pivra {

// Any signal without arguments of its own ("clicked", "changed", "activate",
// "show", ...): void Handler(). Returns the handler id (for blocking it).
template <auto Handler, class Form>
gulong OnSignal(gpointer instance, const char* signal, Form* form) {
  auto callback = +[](gpointer, gpointer self) {
    auto* f = static_cast<Form*>(self);
    ui::RunGuarded(f->gtk_window(), [f] { (f->*Handler)(); });
  };
  return g_signal_connect(instance, signal, reinterpret_cast<GCallback>(callback), form);
}

// "clicked": void Handler().
template <auto Handler, class Form>
gulong OnClicked(GtkWidget* button, Form* form) {
  return OnSignal<Handler>(button, "clicked", form);
}

// "notify::<property>": void Handler().
template <auto Handler, class Form>
void OnNotify(gpointer instance, const char* notify_signal, Form* form) {
  auto callback = +[](GObject*, GParamSpec*, gpointer self) {
    auto* f = static_cast<Form*>(self);
    ui::RunGuarded(f->gtk_window(), [f] { (f->*Handler)(); });
  };
  g_signal_connect(instance, notify_signal, reinterpret_cast<GCallback>(callback), form);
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

// "button-press-event" or "button-release-event":
// bool Handler(const GdkEventButton&), true when handled.
template <auto Handler, class Form>
void OnButtonEvent(GtkWidget* widget, const char* signal, Form* form) {
  auto callback = +[](GtkWidget*, GdkEventButton* event, gpointer self) -> gboolean {
    auto* f = static_cast<Form*>(self);
    bool handled = false;
    ui::RunGuarded(f->gtk_window(), [&] { handled = (f->*Handler)(*event); });
    return handled;
  };
  g_signal_connect(widget, signal, reinterpret_cast<GCallback>(callback), form);
}

template <auto Handler, class Form>
void OnButtonPress(GtkWidget* widget, Form* form) {
  OnButtonEvent<Handler>(widget, "button-press-event", form);
}

template <auto Handler, class Form>
void OnButtonRelease(GtkWidget* widget, Form* form) {
  OnButtonEvent<Handler>(widget, "button-release-event", form);
}

// "window-state-event": bool Handler(const GdkEventWindowState&), true when handled.
template <auto Handler, class Form>
void OnWindowStateEvent(GtkWidget* window, Form* form) {
  auto callback = +[](GtkWidget*, GdkEventWindowState* event, gpointer self) -> gboolean {
    auto* f = static_cast<Form*>(self);
    bool handled = false;
    ui::RunGuarded(f->gtk_window(), [&] { handled = (f->*Handler)(*event); });
    return handled;
  };
  g_signal_connect(window, "window-state-event", reinterpret_cast<GCallback>(callback), form);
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

// Runs void Handler() once from the event loop, after the events already
// waiting. Returns the source id (for removing it before it runs).
template <auto Handler, class Form>
guint RunWhenIdle(Form* form) {
  return g_idle_add(
      [](gpointer self) -> gboolean {
        auto* f = static_cast<Form*>(self);
        ui::RunGuarded(f->gtk_window(), [f] { (f->*Handler)(); });
        return G_SOURCE_REMOVE;
      },
      form);
}

// Drops every handler that `data` connected on `root` and the widgets below
// it, so that tearing the widgets down calls nothing of an object being
// destroyed.
void DisconnectHandlersBelow(GtkWidget* root, gpointer data);

}  // namespace pivra
