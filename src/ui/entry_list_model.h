// A GtkTreeModel over the main list's EntryList that presents its visible
// rows, in list order. The model reads the list; it never changes it.
//
// Filtering can hide or show every row at once, and a tree view told of each
// row separately would take seconds for 100,000 rows. So a change of the
// hidden flags is taken in one step: the view lets go of the model, the
// model rebuilds its index of visible rows, and the view takes it back.
#pragma once

#include <gtk/gtk.h>

#include <cstddef>
#include <optional>

#include "vault/entry_list.h"

namespace pivra::ui {

// A new model (one reference, owned by the caller) over `list`, which must
// outlive it. Its one column holds the row's index in `list` (G_TYPE_UINT).
GtkTreeModel* NewEntryListModel(const EntryList& list);

// Takes the list's rows and hidden flags anew. Views showing the model must
// be detached first (gtk_tree_view_set_model(view, NULL)).
void RebuildEntryListModel(GtkTreeModel* model);

// True when the model already shows exactly the rows that the list's hidden
// flags leave (a filter keystroke that changed nothing needs no rebuild).
bool ShowsListAsIs(GtkTreeModel* model);

// One row appended at the end of the list and shown: tells the views.
void AppendEntryListModelRow(GtkTreeModel* model);
// A row's record changed: tells the views to redraw it (if shown).
void EntryListModelRowChanged(GtkTreeModel* model, std::size_t entry);

std::size_t VisibleRowCount(GtkTreeModel* model);
// The index in the list of the row at `iter` / `path`, or nothing.
std::optional<std::size_t> EntryAt(GtkTreeModel* model, GtkTreeIter* iter);
std::optional<std::size_t> EntryAtPath(GtkTreeModel* model, GtkTreePath* path);
// Where `entry` is shown (its path's index), or nothing when hidden.
std::optional<std::size_t> VisiblePositionOf(GtkTreeModel* model, std::size_t entry);
// The list index of the row shown at `position`.
std::size_t EntryAtPosition(GtkTreeModel* model, std::size_t position);

}  // namespace pivra::ui
