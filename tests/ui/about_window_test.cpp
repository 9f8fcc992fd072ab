// The about window: modal above its owner, with the program's name, and gone
// after CERRAR or the frame's close.
#include <gdk/gdkkeysyms.h>

#include <string>

#include "dialog_test_support.h"
#include "ui/windows/about_window.h"

namespace pivra::test {
namespace {

class AboutWindowTest : public DialogTest {};

// Returns the last visible toplevel whose widget name is AboutWindow, or null if there is none;
// only the list is freed, because the toplevels in it are not owned here.
GtkWidget* ShownAboutWindow() {
  GtkWidget* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w != nullptr; w = w->next) {
    auto* widget = GTK_WIDGET(w->data);
    if (gtk_widget_get_visible(widget) &&
        std::string(gtk_widget_get_name(widget)) == "AboutWindow") {
      found = widget;
    }
  }
  g_list_free(windows);
  return found;
}

TEST_F(AboutWindowTest, IsModalAboveItsOwnerAndClosesByButtonFrameOrEscape) {
  for (const std::string way : {"button", "frame", "Escape"}) {
    bool modal = false, named = false, has_close = false;
    GtkWindow* parent = nullptr;
    // The about window runs modally, so the checks are queued to run inside its loop. They copy
    // what they see into locals and then close the window in the way that `way` names.
    RunSoon([&] {
      GtkWidget* about = ShownAboutWindow();
      ASSERT_NE(about, nullptr);
      modal = gtk_window_get_modal(GTK_WINDOW(about));
      parent = gtk_window_get_transient_for(GTK_WINDOW(about));
      named = FindByAccessibleName(about, "Pivra 1.3") != nullptr;
      GtkWidget* close = FindByAccessibleName(about, "CERRAR");
      has_close = close != nullptr;
      if (way == "frame") {
        SendDeleteEvent(about);
      } else if (way == "Escape") {
        SendKey(about, GDK_KEY_Escape);
      } else if (close != nullptr) {
        gtk_button_clicked(GTK_BUTTON(close));
      }
    });
    // Blocks until the queued closure has shut the window, so the expectations below read values
    // it has already captured.
    ShowAboutWindow(*owner_);  // returns once closed
    EXPECT_TRUE(modal);
    EXPECT_EQ(parent, owner_->gtk_window());
    EXPECT_TRUE(named);
    EXPECT_TRUE(has_close);
    // No visible about window may remain after any way of closing, so each round of the loop
    // starts clean.
    EXPECT_EQ(ShownAboutWindow(), nullptr);
  }
}

}  // namespace
}  // namespace pivra::test
