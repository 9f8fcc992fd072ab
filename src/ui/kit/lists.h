// The small lists of the login, add-entry and options windows: one column
// over rows the window keeps itself (the model holds each row's index), and
// the right click that selects the row under the pointer.
#pragma once

#include <gtk/gtk.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace pivra::ui {

struct ListDesign {
  const char* widget_name = nullptr;  // for the window's rc style, if it has one
  const char* accessible_name = "";
  int font_pixels = 16;
  GtkSelectionMode selection = GTK_SELECTION_SINGLE;
  int row_height = -1;     // every cell this tall; -1: as tall as its content
  int picture_width = -1;  // the picture cell this wide; -1: as wide as the picture
  bool ellipsize = false;  // the column fills the list and a long text ends in "..."
};

// What row `index` shows: its stored bytes (drawn as ShownText draws them),
// and its picture (not owned; null for none).
using RowText = std::function<std::string_view(std::size_t index)>;
using RowPicture = std::function<GdkPixbuf*(std::size_t index)>;

struct SingleColumnList {
  GtkWidget* view;    // the GtkTreeView
  GtkWidget* scroll;  // its scrolled frame, to be placed on the window
  GtkListStore* store;
};

// A list with no header and no type-ahead search. With an empty `picture`
// the rows show the text alone.
SingleColumnList NewSingleColumnList(const ListDesign& design, RowText text,
                                     RowPicture picture = {});

// The rows become the indexes 0 .. count-1.
void SetListRows(GtkListStore* store, std::size_t count);
void AppendListRow(GtkListStore* store, std::size_t index);
// The index held by the row at `iter`.
std::size_t ListRowIndex(GtkTreeModel* model, GtkTreeIter* iter);
// The index of the selected row of a single-selection list, or nothing.
std::optional<std::size_t> SelectedListRow(GtkWidget* view);

// A right click on a row selects it as a left click would (the cursor moves
// there); with `keep_selection`, a row that is already selected keeps the
// selection it is part of. False when the click is on no row.
bool SelectRowUnderPointer(GtkWidget* view, const GdkEventButton& button,
                           bool keep_selection = false);

}  // namespace pivra::ui
