/*
 * Builds one-column GtkTreeViews whose store holds only each row's index, as an int. The text and
 * picture are fetched at draw time by cell data functions, which call the window's RowText and
 * RowPicture with that index. Those functions are heap copies that GTK frees with the column
 * through DeleteSource. SetListRows and AppendListRow fill the store. SelectedListRow and
 * SelectRowUnderPointer read and move the selection in terms of the same indexes.
 */
#include "ui/kit/lists.h"

#include <utility>

#include "ui/kit/widgets.h"

namespace pivra::ui {
namespace {

// The destroy notify GTK calls when the column drops its cell data, deleting the std::function
// copied for it.
template <class Source>
void DeleteSource(gpointer source) {
  delete static_cast<Source*>(source);
}

// Called from GTK's C code, so nothing may throw out: a throwing RowText leaves the cell blank.
void DrawText(GtkTreeViewColumn*, GtkCellRenderer* cell, GtkTreeModel* model, GtkTreeIter* iter,
              gpointer text) noexcept {
  try {
    SetCellText(cell, (*static_cast<RowText*>(text))(ListRowIndex(model, iter)));
  } catch (...) {
    g_object_set(cell, "text", "", nullptr);
  }
}

void DrawPicture(GtkTreeViewColumn*, GtkCellRenderer* cell, GtkTreeModel* model, GtkTreeIter* iter,
                 gpointer picture) noexcept {
  GdkPixbuf* pixbuf = nullptr;
  // A throwing RowPicture leaves pixbuf null, so the row shows no picture.
  try {
    pixbuf = (*static_cast<RowPicture*>(picture))(ListRowIndex(model, iter));
  } catch (...) {
  }
  g_object_set(cell, "pixbuf", pixbuf, nullptr);
}

// A -1 in one dimension keeps that dimension natural; with both -1 the renderer is left as it is.
GtkCellRenderer* NewCell(GtkCellRenderer* cell, int width, int height) {
  if (width >= 0 || height >= 0) gtk_cell_renderer_set_fixed_size(cell, width, height);
  return cell;
}

}  // namespace

SingleColumnList NewSingleColumnList(const ListDesign& design, RowText text, RowPicture picture) {
  GtkListStore* store = gtk_list_store_new(1, G_TYPE_INT);
  GtkWidget* view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
  g_object_unref(store);  // the view holds it now
  if (design.widget_name != nullptr) gtk_widget_set_name(view, design.widget_name);
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(view), FALSE);
  gtk_tree_view_set_enable_search(GTK_TREE_VIEW(view), FALSE);
  gtk_tree_selection_set_mode(gtk_tree_view_get_selection(GTK_TREE_VIEW(view)), design.selection);
  SetFontPixels(view, design.font_pixels);
  SetAccessibleName(view, design.accessible_name);

  GtkTreeViewColumn* column = gtk_tree_view_column_new();
  if (design.ellipsize) {
    // A fixed column as wide as the list leaves: the text cell cuts what
    // does not fit.
    gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
    gtk_tree_view_column_set_fixed_width(column, 1);
    gtk_tree_view_column_set_expand(column, TRUE);
  }
  if (picture) {
    GtkCellRenderer* cell =
        NewCell(gtk_cell_renderer_pixbuf_new(), design.picture_width, design.row_height);
    gtk_tree_view_column_pack_start(column, cell, FALSE);
    gtk_tree_view_column_set_cell_data_func(
        column, cell, DrawPicture, new RowPicture(std::move(picture)), DeleteSource<RowPicture>);
  }
  // The text cell keeps its natural width and shares the row height with the picture cell.
  GtkCellRenderer* cell = NewCell(gtk_cell_renderer_text_new(), -1, design.row_height);
  if (design.ellipsize) g_object_set(cell, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
  gtk_tree_view_column_pack_start(column, cell, TRUE);
  gtk_tree_view_column_set_cell_data_func(column, cell, DrawText, new RowText(std::move(text)),
                                          DeleteSource<RowText>);
  gtk_tree_view_append_column(GTK_TREE_VIEW(view), column);
  // The store is returned without a reference of its own: the view's reference keeps it alive.
  return {view, NewScrolledFrame(view), store};
}

void SetListRows(GtkListStore* store, std::size_t count) {
  gtk_list_store_clear(store);
  // The earlier rows are cleared first. With count 3 the rows hold 0, 1 and 2, in that order.
  for (std::size_t i = 0; i < count; ++i) AppendListRow(store, i);
}

void AppendListRow(GtkListStore* store, std::size_t index) {
  // Position -1 appends at the end. The index is cast to gint, so it must fit in an int.
  gtk_list_store_insert_with_values(store, nullptr, -1, 0, static_cast<gint>(index), -1);
}

std::size_t ListRowIndex(GtkTreeModel* model, GtkTreeIter* iter) {
  gint index = -1;
  gtk_tree_model_get(model, iter, 0, &index, -1);
  return static_cast<std::size_t>(index);  // -1 becomes an index past every list
}

std::optional<std::size_t> SelectedListRow(GtkWidget* view) {
  GtkTreeModel* model = nullptr;
  GtkTreeIter iter;
  GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(view));
  // Nothing selected gives nullopt. The model comes from the selection, so the index is read from
  // the view's own store.
  if (!gtk_tree_selection_get_selected(selection, &model, &iter)) return std::nullopt;
  return ListRowIndex(model, &iter);
}

bool SelectRowUnderPointer(GtkWidget* view, const GdkEventButton& button, bool keep_selection) {
  GtkTreePath* path = nullptr;
  // The event's coordinates are truncated to whole pixels; no row at that point returns false with
  // no path to free.
  if (!gtk_tree_view_get_path_at_pos(GTK_TREE_VIEW(view), static_cast<gint>(button.x),
                                     static_cast<gint>(button.y), &path, nullptr, nullptr,
                                     nullptr)) {
    return false;
  }
  GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(view));
  // Setting the cursor selects the row and drops the others, as a left click does. With
  // keep_selection on an already selected row, a multi-row selection stays as it is.
  if (!keep_selection || !gtk_tree_selection_path_is_selected(selection, path)) {
    gtk_tree_view_set_cursor(GTK_TREE_VIEW(view), path, nullptr, FALSE);
  }
  // The path found is owned here and freed on this one path that got it.
  gtk_tree_path_free(path);
  return true;
}

}  // namespace pivra::ui
