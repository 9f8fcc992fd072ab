// What the entry and options dialog tests share: a plain window to own the
// dialogs, emails_file in the test's config folder, a fixed "today", and a
// way to act inside a dialog's modal loop.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "ui/app/app_state.h"
#include "ui/kit/form.h"
#include "ui_harness.h"

namespace pivra::test {

// Stands in for the main window that opens the dialogs.
class OwnerForm : public TForm {
 public:
  OwnerForm() { gtk_window_set_title(gtk_window(), "dueño"); }
};

class DialogTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    emails_file = ConfigFolder() + "/emails.txt";  // where the dialogs find it
    std::tm fifth_of_march{};
    fifth_of_march.tm_mday = 5;
    fifth_of_march.tm_mon = 2;
    fifth_of_march.tm_year = 2024 - 1900;
    SetTodayForTesting(fifth_of_march);
    owner_ = std::make_unique<OwnerForm>();
  }
  void TearDown() override {
    owner_.reset();  // with the dialogs it keeps
    UiTest::TearDown();
  }

  // Runs `act` from inside the modal loop that `open` starts; `close` then
  // ends the dialog if `act` left it open (a failed assertion included).
  static void WhileShown(const std::function<void()>& open, std::function<void()> act,
                         std::function<void()> close) {
    RunSoon([act = std::move(act), close = std::move(close)] {
      act();
      close();
    });
    open();
  }

  std::unique_ptr<OwnerForm> owner_;
  std::string emails_file;
};

// Moves the cursor of a list to `row` (selecting it, as a click does).
inline void SetCursorRow(GtkWidget* tree, int row) {
  GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
  gtk_tree_view_set_cursor(GTK_TREE_VIEW(tree), path, nullptr, FALSE);
  gtk_tree_path_free(path);
}

inline int RowCount(GtkWidget* tree) {
  return gtk_tree_model_iter_n_children(gtk_tree_view_get_model(GTK_TREE_VIEW(tree)), nullptr);
}

inline std::string TextOf(GtkWidget* entry) {
  return gtk_entry_get_text(GTK_ENTRY(entry));
}

struct Box {
  int x, y, width, height;
  friend bool operator==(const Box&, const Box&) = default;
};

inline Box AllocationOf(GtkWidget* widget) {
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  return {a.x, a.y, a.width, a.height};
}

inline std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << "{" << b.x << ", " << b.y << ", " << b.width << ", " << b.height << "}";
}

inline bool SameColour(const GdkColor& colour, unsigned rgb) {
  return colour.red >> 8 == ((rgb >> 16) & 0xFF) && colour.green >> 8 == ((rgb >> 8) & 0xFF) &&
         colour.blue >> 8 == (rgb & 0xFF);
}

inline int FontPixels(GtkWidget* widget) {
  return pango_font_description_get_size(gtk_widget_get_style(widget)->font_desc) / PANGO_SCALE;
}

}  // namespace pivra::test
