// The count beside the filter shows every digit of a large list without
// moving its frame, and the Menu key or Shift+F10 opens the list's menu at
// the focused row.
#include <gdk/gdkkeysyms.h>

#include <string>

#include "main_window_fixture.h"
#include "ui/kit/widgets.h"

namespace pivra::test {
namespace {

class CountAndKeysTest : public MainWindowTest {
 protected:
  // The count's text as drawn, in pixels, and the room the frame leaves it.
  void ExpectCountShownWhole(const std::string& text) {
    SCOPED_TRACE(text);
    DrainEvents(20);
    EXPECT_EQ(CountText(), text);
    int drawn = 0;
    pango_layout_get_pixel_size(gtk_label_get_layout(GTK_LABEL(main_->StaticText1_label)), &drawn,
                                nullptr);
    GtkAllocation label;
    gtk_widget_get_allocation(main_->StaticText1_label, &label);
    gint xpad = 0;
    gtk_misc_get_padding(GTK_MISC(main_->StaticText1_label), &xpad, nullptr);
    EXPECT_LE(drawn, label.width - 2 * xpad);
    GtkAllocation frame;
    gtk_widget_get_allocation(main_->StaticText1, &frame);
    EXPECT_EQ(frame.width, 64);
    EXPECT_EQ(frame.height, 33);
  }
};

TEST_F(CountAndKeysTest, ACountOfUpToSevenDigitsIsShownWholeInItsFrame) {
  EntryList list;
  TData entry;
  for (int i = 0; i < 100000; ++i) {
    entry.servicio = "sitio" + std::to_string(i);
    list.Append(entry);
  }
  OpenMainWindowWith(list);
  GtkAllocation before;
  gtk_widget_get_allocation(main_->StaticText1, &before);
  ExpectCountShownWhole("100000");
  // 1,234,567 rows would take a while to build: the count's own text is set
  // the way RefreshCount sets it.
  ui::SetTextShrunkToFit(main_->StaticText1_label, "1234567", TForm2::kCountFontPixels, true,
                         TForm2::kCountTextWidth);
  ExpectCountShownWhole("1234567");
  GtkAllocation after;
  gtk_widget_get_allocation(main_->StaticText1, &after);
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.y, before.y);
}

TEST_F(CountAndKeysTest, TheMenuKeyAndShiftF10OpenTheListMenuAtTheFocusedRow) {
  TForm2& w = OpenMainWindow();
  FocusRow(2);
  gtk_widget_grab_focus(w.VST);
  for (const auto& [key, state] :
       {std::pair<guint, guint>{GDK_Menu, 0}, std::pair<guint, guint>{GDK_F10, GDK_SHIFT_MASK}}) {
    SCOPED_TRACE(key);
    SendKey(w.window(), key, state);
    ASSERT_TRUE(WaitUntil([&] { return gtk_widget_get_visible(w.PopupMenu2) != 0; }));
    DrainEvents(20);
    // A row is selected: the entry commands are offered.
    EXPECT_TRUE(gtk_widget_get_visible(w.MenuItem8));
    // The menu's corner is just below the focused row.
    GdkRectangle cell;
    GtkTreePath* path = gtk_tree_path_new_from_indices(2, -1);
    gtk_tree_view_get_cell_area(GTK_TREE_VIEW(w.VST), path, nullptr, &cell);
    gtk_tree_path_free(path);
    gint list_x = 0, list_y = 0;
    gdk_window_get_origin(gtk_tree_view_get_bin_window(GTK_TREE_VIEW(w.VST)), &list_x, &list_y);
    gint menu_x = 0, menu_y = 0;
    gdk_window_get_origin(gtk_widget_get_window(gtk_widget_get_toplevel(w.PopupMenu2)), &menu_x,
                          &menu_y);
    EXPECT_EQ(menu_y, list_y + cell.y + cell.height);
    gtk_menu_popdown(GTK_MENU(w.PopupMenu2));
    DrainEvents(20);
  }
}

}  // namespace
}  // namespace pivra::test
