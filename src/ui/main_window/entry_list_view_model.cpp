// The GtkTreeModel of the main list: the visible rows of an EntryList, in
// the order its ViewOrder gives.
#include "ui/main_window/entry_list_view.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

namespace pivra::ui {
namespace {

struct ModelState {
  const EntryList* list = nullptr;
  ViewOrder order;  // the list indexes of the shown rows, in the order shown
  // The stamp starts at 1 and each Rebuild, RowAppended and RowChanged raises it, so an iterator
  // made before a change carries an older stamp and IterPosition refuses it.
  gint stamp = 1;
  std::size_t shown() const { return order.shown_count(); }
};

// The GObject instance holds its state only by pointer, made in entry_list_model_init and deleted
// in finalize, so that the C++ members of ModelState are built and destroyed by C++ rules, which
// GObject's allocation of instance memory does not run.
struct EntryListModel {
  GObject parent;
  ModelState* state;
};

struct EntryListModelClass {
  GObjectClass parent_class;
};

void ModelInterfaceInit(GtkTreeModelIface* iface);

G_DEFINE_TYPE_WITH_CODE(EntryListModel, entry_list_model, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(GTK_TYPE_TREE_MODEL, ModelInterfaceInit))

ModelState& State(gpointer model) {
  // Takes any pointer as a model of this type; every caller in this file passes one.
  return *reinterpret_cast<EntryListModel*>(model)->state;
}

void entry_list_model_init(EntryListModel* model) {
  model->state = new ModelState;
}

void EntryListModelFinalize(GObject* object) {
  delete reinterpret_cast<EntryListModel*>(object)->state;
  // The state goes first, then the parent class finalizes the GObject itself.
  G_OBJECT_CLASS(entry_list_model_parent_class)->finalize(object);
}

void entry_list_model_class_init(EntryListModelClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = EntryListModelFinalize;
}

// An iterator holds the row's position among the shown rows.
void SetIter(const ModelState& state, GtkTreeIter* iter, std::size_t position) {
  iter->stamp = state.stamp;
  iter->user_data = GSIZE_TO_POINTER(position);
  iter->user_data2 = nullptr;
  iter->user_data3 = nullptr;
}

// Refuses a null iterator, one with a stale stamp, and a position past the shown rows: with 5 rows
// shown, position 5 gives nothing.
std::optional<std::size_t> IterPosition(const ModelState& state, const GtkTreeIter* iter) {
  if (iter == nullptr || iter->stamp != state.stamp) return std::nullopt;
  const std::size_t position = GPOINTER_TO_SIZE(iter->user_data);
  if (position >= state.shown()) return std::nullopt;
  return position;
}

GtkTreeModelFlags GetFlags(GtkTreeModel*) {
  // A flat list: no row has children, which is why IterHasChild and IterParent answer FALSE and
  // IterNthChild takes no parent.
  return GTK_TREE_MODEL_LIST_ONLY;
}

gint GetNColumns(GtkTreeModel*) {
  return 1;
}

// The single column holds a row's list index, which GetValue reads from the order.
GType GetColumnType(GtkTreeModel*, gint) {
  return G_TYPE_UINT;
}

gboolean GetIter(GtkTreeModel* model, GtkTreeIter* iter, GtkTreePath* path) {
  const ModelState& state = State(model);
  // A flat list has only paths of depth 1; any deeper path names no row.
  if (gtk_tree_path_get_depth(path) != 1) return FALSE;
  const gint index = gtk_tree_path_get_indices(path)[0];
  if (index < 0 || static_cast<std::size_t>(index) >= state.shown()) return FALSE;
  SetIter(state, iter, static_cast<std::size_t>(index));
  return TRUE;
}

GtkTreePath* GetPath(GtkTreeModel* model, GtkTreeIter* iter) {
  const std::optional<std::size_t> position = IterPosition(State(model), iter);
  if (!position) return nullptr;
  return gtk_tree_path_new_from_indices(static_cast<gint>(*position), -1);
}

void GetValue(GtkTreeModel* model, GtkTreeIter* iter, gint, GValue* value) {
  const ModelState& state = State(model);
  // The value is set up as a uint even for a refused iterator, which then gets no value of its
  // own.
  g_value_init(value, G_TYPE_UINT);
  if (const std::optional<std::size_t> position = IterPosition(state, iter)) {
    g_value_set_uint(value, state.order.StoredRow(*position));
  }
}

gboolean IterNext(GtkTreeModel* model, GtkTreeIter* iter) {
  const ModelState& state = State(model);
  const std::optional<std::size_t> position = IterPosition(state, iter);
  // The last shown row has no next: with 5 shown, position 4 ends the walk.
  if (!position || *position + 1 >= state.shown()) return FALSE;
  SetIter(state, iter, *position + 1);
  return TRUE;
}

gboolean IterNthChild(GtkTreeModel* model, GtkTreeIter* iter, GtkTreeIter* parent, gint n) {
  const ModelState& state = State(model);
  // Only the top level has children, so a parent iterator always gives FALSE, as does n outside 0
  // to shown minus 1.
  if (parent != nullptr || n < 0 || static_cast<std::size_t>(n) >= state.shown()) {
    return FALSE;
  }
  SetIter(state, iter, static_cast<std::size_t>(n));
  return TRUE;
}

gboolean IterChildren(GtkTreeModel* model, GtkTreeIter* iter, GtkTreeIter* parent) {
  return IterNthChild(model, iter, parent, 0);
}

gboolean IterHasChild(GtkTreeModel*, GtkTreeIter*) {
  return FALSE;
}

gint IterNChildren(GtkTreeModel* model, GtkTreeIter* iter) {
  // A null iterator asks for the top level, which has every shown row; a row itself has none.
  return iter == nullptr ? static_cast<gint>(State(model).shown()) : 0;
}

gboolean IterParent(GtkTreeModel*, GtkTreeIter*, GtkTreeIter*) {
  return FALSE;
}

void ModelInterfaceInit(GtkTreeModelIface* iface) {
  iface->get_flags = GetFlags;
  iface->get_n_columns = GetNColumns;
  iface->get_column_type = GetColumnType;
  iface->get_iter = GetIter;
  iface->get_path = GetPath;
  iface->get_value = GetValue;
  iface->iter_next = IterNext;
  iface->iter_children = IterChildren;
  iface->iter_has_child = IterHasChild;
  iface->iter_n_children = IterNChildren;
  iface->iter_nth_child = IterNthChild;
  iface->iter_parent = IterParent;
}

// Tells the view of a change at `position` (a row inserted there, or changed).
using RowSignal = void (*)(GtkTreeModel*, GtkTreePath*, GtkTreeIter*);
// Builds an iterator with the current stamp and a one-index path, then sends `signal`
// (row_inserted or row_changed) for that position.
void TellRow(GtkTreeModel* model, std::size_t position, RowSignal signal) {
  GtkTreeIter iter;
  SetIter(State(model), &iter, position);
  GtkTreePath* path = gtk_tree_path_new_from_indices(static_cast<gint>(position), -1);
  signal(model, path, &iter);
  gtk_tree_path_free(path);
}

// A shown row went from view row `from` to `to`; the rows between moved by one.
void TellMoved(GtkTreeModel* model, std::size_t from, std::size_t to) {
  // new_order[new position] is the old position. Shown 5, from 1 to 3: rotating [1,4) leaves
  // 0,2,3,1,4, so old row 1 sits at 3 and rows 2 and 3 move up one; from 3 to 1 gives 0,3,1,2,4.
  std::vector<gint> new_order(State(model).shown());
  std::iota(new_order.begin(), new_order.end(), 0);
  if (from < to) {
    std::rotate(new_order.begin() + static_cast<std::ptrdiff_t>(from),
                new_order.begin() + static_cast<std::ptrdiff_t>(from) + 1,
                new_order.begin() + static_cast<std::ptrdiff_t>(to) + 1);
  } else {
    std::rotate(new_order.begin() + static_cast<std::ptrdiff_t>(to),
                new_order.begin() + static_cast<std::ptrdiff_t>(from),
                new_order.begin() + static_cast<std::ptrdiff_t>(from) + 1);
  }
  // An empty path with no iterator means the reordered rows are the top level.
  GtkTreePath* root = gtk_tree_path_new();
  gtk_tree_model_rows_reordered(model, root, nullptr, new_order.data());
  gtk_tree_path_free(root);
}

}  // namespace

GtkTreeModel* EntryListView::Model::New(const EntryList& list) {
  // g_object_new runs entry_list_model_init, so the state exists before the list is set; the order
  // is then filled from the list as it is now.
  auto* model = static_cast<EntryListModel*>(g_object_new(entry_list_model_get_type(), nullptr));
  model->state->list = &list;
  model->state->order.RowsReplaced(list);
  return GTK_TREE_MODEL(model);
}

ViewOrder& EntryListView::Model::Order(GtkTreeModel* model) {
  return State(model).order;
}

void EntryListView::Model::Rebuild(GtkTreeModel* model) {
  ModelState& state = State(model);
  ++state.stamp;  // iterators from before are void
  // No signal is sent: the views were let go of first and read the model anew when they take it
  // back.
  state.order.ShowRows(*state.list);
}

bool EntryListView::Model::ShowsListAsIs(GtkTreeModel* model) {
  const ModelState& state = State(model);
  return state.order.ShowsListAsIs(*state.list);
}

void EntryListView::Model::RowAppended(GtkTreeModel* model, std::size_t entry) {
  ModelState& state = State(model);
  ++state.stamp;
  // The order answers with the row's shown position, or nothing when the new row is hidden; only a
  // shown row is announced as inserted.
  if (const std::optional<std::size_t> shown = state.order.RowAppended(*state.list, entry)) {
    TellRow(model, *shown, gtk_tree_model_row_inserted);
  }
}

void EntryListView::Model::RowChanged(GtkTreeModel* model, std::size_t entry) {
  ModelState& state = State(model);
  ++state.stamp;
  const ViewOrder::Move move = state.order.RowChanged(*state.list, entry);
  // A change keeps the row's flags, so a row shown before is shown after.
  if (!move.from || !move.to) return;
  // The move is told first so the view's rows follow the row to its new place; then the change is
  // told at that place so it is drawn again.
  if (*move.from != *move.to) TellMoved(model, *move.from, *move.to);
  TellRow(model, *move.to, gtk_tree_model_row_changed);
}

std::size_t EntryListView::Model::VisibleCount(GtkTreeModel* model) {
  return State(model).shown();
}

// While the list is being replaced (a load that reports its error in a box
// with its own event loop) the view may still draw from the old index: rows
// past the list's end are then nothing.
std::optional<std::size_t> EntryListView::Model::EntryAt(GtkTreeModel* model, GtkTreeIter* iter) {
  const ModelState& state = State(model);
  const std::optional<std::size_t> position = IterPosition(state, iter);
  if (!position) return std::nullopt;
  const std::size_t row = state.order.StoredRow(*position);
  // Example: with the list cut to 3 rows while the old index still names row 7, row 7 gives
  // nothing.
  if (row >= state.list->size()) return std::nullopt;
  return row;
}

std::optional<std::size_t> EntryListView::Model::EntryAtPath(GtkTreeModel* model,
                                                             GtkTreePath* path) {
  GtkTreeIter iter;
  // Going through GetIter applies its checks of depth and range to the path.
  if (path == nullptr || !GetIter(model, &iter, path)) return std::nullopt;
  return EntryAt(model, &iter);
}

std::optional<std::size_t> EntryListView::Model::PositionOf(GtkTreeModel* model,
                                                            std::size_t entry) {
  // The order gives nothing for a row it does not show.
  return State(model).order.ViewRow(entry);
}

std::size_t EntryListView::Model::EntryAtPosition(GtkTreeModel* model, std::size_t position) {
  // The position goes straight to StoredRow: unlike EntryAt, this does not compare it with the
  // shown count or the list's size.
  return State(model).order.StoredRow(position);
}

}  // namespace pivra::ui
