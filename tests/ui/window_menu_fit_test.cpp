// The window menu on the smallest screen the program is meant for: opened
// from its button with the main window centred, every item is shown whole,
// the submenu included, and nothing is scrolled out of sight. Run on a
// 1024x768 display of its own (see tests/CMakeLists.txt); skipped elsewhere.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

#include "main_window_fixture.h"
#include "ui/kit/widgets.h"

namespace pivra::test {
namespace {

struct Box {
  int x = 0, y = 0, width = 0, height = 0;
};

// Where a shown menu's own window is on the screen.
Box ScreenBoxOf(GtkWidget* menu) {
  GdkWindow* window = gtk_widget_get_window(gtk_widget_get_toplevel(menu));
  Box box;
  gdk_window_get_origin(window, &box.x, &box.y);
  gdk_drawable_get_size(GDK_DRAWABLE(window), &box.width, &box.height);
  return box;
}

// Every item of a shown menu lies whole inside the menu's window, and that
// window whole on the screen.
void ExpectShownWhole(GtkWidget* menu, const char* which) {
  const Box box = ScreenBoxOf(menu);
  EXPECT_GE(box.y, 0) << which;
  EXPECT_LE(box.y + box.height, 768) << which;
  EXPECT_GE(box.x, 0) << which;
  EXPECT_LE(box.x + box.width, 1024) << which;
  GtkRequisition wanted;
  gtk_widget_size_request(menu, &wanted);
  EXPECT_GE(box.height, wanted.height) << which << ": the menu is cut and scrolls";
  GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* i = items; i != nullptr; i = i->next) {
    GtkWidget* item = GTK_WIDGET(i->data);
    if (!gtk_widget_get_visible(item)) continue;
    GtkAllocation place;
    gtk_widget_get_allocation(item, &place);
    const char* name = ui::AccessibleName(item);
    EXPECT_GE(place.y, 0) << which << ": " << (name ? name : "separator");
    EXPECT_LE(place.y + place.height, box.height) << which << ": " << (name ? name : "separator");
  }
  g_list_free(items);
}

class WindowMenuFitTest : public MainWindowTest {};

TEST_F(WindowMenuFitTest, TheMenuAndItsSubmenuShowEveryItemOnA1024x768Screen) {
  GdkScreen* screen = gdk_screen_get_default();
  if (gdk_screen_get_width(screen) != 1024 || gdk_screen_get_height(screen) != 768) {
    GTEST_SKIP() << "needs a 1024x768 display";
  }
  TForm2& w = OpenMainWindow();
  gtk_button_clicked(GTK_BUTTON(w.SpeedButton7));
  ASSERT_TRUE(WaitUntil([&] { return gtk_widget_get_visible(w.PopupMenu1); }));
  DrainEvents(50);
  ASSERT_TRUE(gtk_widget_get_visible(w.MenuItem10));  // "Acerca de..."
  ExpectShownWhole(w.PopupMenu1, "window menu");

  // The menu opens at its button: above it here, where there is no room below.
  gint button_x = 0, button_y = 0;
  gdk_window_get_origin(gtk_widget_get_window(w.SpeedButton7), &button_x, &button_y);
  GtkAllocation button;
  gtk_widget_get_allocation(w.SpeedButton7, &button);
  const Box menu = ScreenBoxOf(w.PopupMenu1);
  // Left-aligned with the button, unless the screen's right edge moves it back.
  EXPECT_TRUE(menu.x == button_x + button.x || menu.x + menu.width == 1024) << menu.x;
  EXPECT_EQ(menu.y + menu.height, button_y + button.y + button.height);

  gtk_menu_shell_select_item(GTK_MENU_SHELL(w.PopupMenu1), w.security_item);
  ASSERT_TRUE(WaitUntil([&] { return gtk_widget_get_visible(w.security_menu); }));
  DrainEvents(50);
  ExpectShownWhole(w.security_menu, "security submenu");
  gtk_menu_shell_deactivate(GTK_MENU_SHELL(w.PopupMenu1));
  DrainEvents();
}

}  // namespace
}  // namespace pivra::test
