/*
 * Shows the entry list in a multi-select GtkTreeView whose model reads rows straight from the
 * EntryList, and keeps the view's selection, cursor and sort arrows in step with that list. The
 * EntryList holds which rows are selected, hidden ones included. The view's "changed" signal
 * copies the shown rows' selection into it. Reattach detaches the model, applies a change to the
 * view order, rebuilds, and replays the list's selection with the signals blocked. The list
 * reports replaced, deleted, appended and changed rows to this view as a listener, and cell data
 * functions fetch each cell's text or service icon at draw time.
 */
#include "ui/main_window/entry_list_view.h"

#include <cstdint>
#include <exception>
#include <utility>

#include "ui/kit/message_boxes.h"
#include "ui/kit/service_icons.h"
#include "ui/kit/widgets.h"

namespace pivra::ui {
namespace {

// Full row height in pixels, focus lines included; BuildColumns subtracts the focus line from both
// sides to get the cell height.
constexpr int kRowHeight = 30;
// Applied to each column's header button once the column is in the view.
constexpr int kHeaderHeight = 25;
constexpr int kRowFontPixels = 13;
// Header caption colour, passed through ColorFromRgb.
constexpr std::uint32_t kHeaderColour = 0x0071E1;
// A cell draws at most the start of its text: Pango lays out the whole text
// it is given even where the column shows a few dozen characters, and one
// field of 10 MB froze the window for seconds. The entry keeps its text whole.
constexpr std::size_t kCellTextBytes = 8192;

// No gap between the 30-pixel rows.
constexpr const char* kListStyle =
    "style \"pivra-main-list\" { GtkTreeView::vertical-separator = 0 }\n"
    "widget \"*.VST\" style \"pivra-main-list\"\n";

// One column's design: header caption, fixed width in pixels, and whether it is shown at start.
// Its index in kColumns is the index AddColumn stores on the column.
struct ColumnDesign {
  const char* caption;
  int width;
  bool shown;
};
// Nine columns in view order; only the first four start shown, the rest are toggled through
// SetColumnShown. Indexes 4 and 5 are the ones TForm2 names kPasswordsColumn and kCreatedColumn,
// and column 1 also gets the service icon.
constexpr ColumnDesign kColumns[EntryListView::kColumnCount] = {
    {"", 30, true},
    {"SERVICIO WEB", 228, true},
    {"USUARIO", 150, true},
    {"EMAIL", 220, true},
    {"PASSWORDS", 200, false},
    {"CREADO", 100, false},
    {"COMENTARIOS", 50, false},
    {"PREGUNTA SECRETA", 300, false},
    {"RESPUESTA SECRETA", 300, false},
};

// The header uses this label as its widget, so the caption gets the list's font size and the
// header colour; it is shown here before being handed to the column.
GtkWidget* NewHeaderLabel(const char* caption) {
  GtkWidget* label = gtk_label_new(caption);
  SetFontPixels(label, kRowFontPixels, true);
  SetForeground(label, ColorFromRgb(kHeaderColour));
  gtk_widget_show(label);
  return label;
}

// Recovers the EntryList that AddColumn stored on the column, so the static cell data function
// reaches the list from the column pointer alone.
EntryList& ListOf(gpointer column) {
  return *static_cast<EntryList*>(g_object_get_data(G_OBJECT(column), "pivra-list"));
}

// The index AddColumn stored as a pointer-sized integer.
int ColumnIndexOf(gpointer column) {
  return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(column), "pivra-column"));
}

}  // namespace

// The view is built over the model at once; model_ keeps its own reference, released in the
// destructor after the view lets go of it.
EntryListView::EntryListView(EntryList& entries, GtkWindow* window, Listener listener)
    : entries_(entries),
      window_(window),
      listener_(std::move(listener)),
      model_(Model::New(entries)),
      view_(gtk_tree_view_new_with_model(model_)),
      scroll_(nullptr),
      selection_(gtk_tree_view_get_selection(GTK_TREE_VIEW(view_))) {
  // A function-local static runs the rc parse once per process; every later view reuses the same
  // style rule, matched by the widget name "VST".
  static const bool style_parsed = (gtk_rc_parse_string(kListStyle), true);
  (void)style_parsed;
  gtk_widget_set_name(view_, "VST");
  SetAccessibleName(view_, "Entradas");
  SetFontPixels(view_, kRowFontPixels);
  // Typeahead search is off.
  gtk_tree_view_set_enable_search(GTK_TREE_VIEW(view_), FALSE);
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(view_), TRUE);
  gtk_tree_selection_set_mode(selection_, GTK_SELECTION_MULTIPLE);
  // Columns are built before fixed-height mode is switched on, since that mode expects every
  // column to have fixed sizing.
  BuildColumns();
  // Every column has a fixed width and every row the same height, so the
  // view never measures rows it does not draw.
  gtk_tree_view_set_fixed_height_mode(GTK_TREE_VIEW(view_), TRUE);
  KeepSelectionColourWhenUnfocused(view_);
  scroll_ = NewScrolledFrame(view_);
  ConnectHandlers();
  // Registered last, so list notifications only ever reach a fully built view.
  entries_.AddListener(this);
}

// Stops list notifications first, then drops the handlers whose data is this view or the entry
// list, then detaches the model before dropping the last reference this object holds.
EntryListView::~EntryListView() {
  entries_.RemoveListener(this);
  g_signal_handlers_disconnect_matched(selection_, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                       this);
  g_signal_handlers_disconnect_matched(view_, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
  // The key binding handlers carry &entries_ as their data, not this view.
  g_signal_handlers_disconnect_matched(view_, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                       &entries_);
  gtk_tree_view_set_model(GTK_TREE_VIEW(view_), nullptr);
  g_object_unref(model_);
}

void EntryListView::BuildColumns() {
  // A row is its cells plus the focus line above and below them.
  gint focus_line = 0;
  gtk_widget_style_get(view_, "focus-line-width", &focus_line, nullptr);
  // With a focus line width of 1, for example, each cell is 30 - 2 = 28 pixels tall.
  cell_height_ = kRowHeight - 2 * focus_line;
  for (int k = 0; k < kColumnCount; ++k) AddColumn(k);
}

void EntryListView::AddColumn(int k) {
  GtkTreeViewColumn* column = gtk_tree_view_column_new();
  // The cell data and click callbacks are static, so the list and the index travel on the column
  // object.
  g_object_set_data(G_OBJECT(column), "pivra-list", &entries_);
  g_object_set_data(G_OBJECT(column), "pivra-column", GINT_TO_POINTER(k));
  gtk_tree_view_column_set_widget(column, NewHeaderLabel(kColumns[k].caption));
  gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
  gtk_tree_view_column_set_fixed_width(column, kColumns[k].width);
  gtk_tree_view_column_set_resizable(column, TRUE);
  gtk_tree_view_column_set_reorderable(column, TRUE);
  gtk_tree_view_column_set_clickable(column, TRUE);
  // The unary plus turns the captureless lambda into a plain function pointer that can be cast to
  // GCallback.
  auto clicked = +[](GtkTreeViewColumn* clicked_column, gpointer self) {
    auto* list = static_cast<EntryListView*>(self);
    RunGuarded(list->window_,
               [list, clicked_column] { list->SortByColumn(ColumnIndexOf(clicked_column)); });
  };
  g_signal_connect(column, "clicked", reinterpret_cast<GCallback>(clicked), this);
  // Only the service column packs an icon renderer, placed before the text and not expanding.
  if (k == 1) {
    GtkCellRenderer* icon = gtk_cell_renderer_pixbuf_new();
    // Every renderer gets the same fixed height, so all rows in fixed-height mode come out equal.
    gtk_cell_renderer_set_fixed_size(icon, -1, cell_height_);
    gtk_tree_view_column_pack_start(column, icon, FALSE);
    gtk_tree_view_column_set_cell_data_func(column, icon, &EntryListView::VSTGetImageIndex, this,
                                            nullptr);
  }
  GtkCellRenderer* text = gtk_cell_renderer_text_new();
  gtk_cell_renderer_set_fixed_size(text, -1, cell_height_);
  g_object_set(text, "editable", FALSE, nullptr);
  gtk_tree_view_column_pack_start(column, text, TRUE);
  // The text renderer's data is the column itself, from which VSTGetText reads both the list and
  // the column index.
  gtk_tree_view_column_set_cell_data_func(column, text, &EntryListView::VSTGetText, column,
                                          nullptr);
  gtk_tree_view_column_set_visible(column, kColumns[k].shown);
  gtk_tree_view_append_column(GTK_TREE_VIEW(view_), column);
  // The header's height is the button's; the button exists once the column is in the view.
  if (GtkWidget* button = column->button) gtk_widget_set_size_request(button, -1, kHeaderHeight);
  columns_[static_cast<std::size_t>(k)] = column;
}

namespace {

// A key binding of the view that moves the cursor or changes the selection
// (its arguments between the view and the data are `Args`): it runs on the
// rows shown, so the rows that the filter hides are deselected first. The
// view's own handler runs after it.
template <class... Args>
gboolean BeforeSelectionKey(GtkTreeView* view, Args..., gpointer list) {
  // The data is the EntryList, so the window for RunGuarded is found from the view's toplevel.
  RunGuarded(GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view))),
             [list] { static_cast<EntryList*>(list)->DeselectHidden(); });
  return FALSE;
}

// A text cell keeps the last text it drew (a password, when that column is
// shown) until it draws another; when the rows go, so do those copies.
void ForgetCellTexts(GtkWidget* view) {
  // Clears the text property of every text renderer in every column, including reordered or hidden
  // ones.
  GList* columns = gtk_tree_view_get_columns(GTK_TREE_VIEW(view));
  for (GList* c = columns; c != nullptr; c = c->next) {
    GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(c->data));
    for (GList* cell = cells; cell != nullptr; cell = cell->next) {
      if (GTK_IS_CELL_RENDERER_TEXT(cell->data)) g_object_set(cell->data, "text", nullptr, nullptr);
    }
    g_list_free(cells);
  }
  g_list_free(columns);
}

}  // namespace

void EntryListView::ConnectHandlers() {
  auto selection_changed = +[](GtkTreeSelection*, gpointer self) {
    auto* list = static_cast<EntryListView*>(self);
    RunGuarded(list->window_, [list] {
      list->TakeSelectionFromView();
      if (list->listener_.selection_changed) list->listener_.selection_changed();
    });
  };
  // The ids are kept so BlockSignals can silence these two handlers while Reattach rebuilds the
  // view.
  selection_changed_id_ =
      g_signal_connect(selection_, "changed", reinterpret_cast<GCallback>(selection_changed), this);
  auto cursor_changed = +[](GtkTreeView*, gpointer self) {
    auto* list = static_cast<EntryListView*>(self);
    RunGuarded(list->window_, [list] {
      if (list->listener_.cursor_changed) list->listener_.cursor_changed();
    });
  };
  cursor_changed_id_ =
      g_signal_connect(view_, "cursor-changed", reinterpret_cast<GCallback>(cursor_changed), this);
  // The template arguments match each signal's own parameters: a step and a count for move-cursor,
  // a flag for select-cursor-row, none for toggle-cursor-row.
  g_signal_connect(view_, "move-cursor",
                   reinterpret_cast<GCallback>(&BeforeSelectionKey<GtkMovementStep, gint>),
                   &entries_);
  g_signal_connect(view_, "select-cursor-row",
                   reinterpret_cast<GCallback>(&BeforeSelectionKey<gboolean>), &entries_);
  g_signal_connect(view_, "toggle-cursor-row", reinterpret_cast<GCallback>(&BeforeSelectionKey<>),
                   &entries_);
  // The view's own "select none" key clears every row, as "Seleccionar Nada" does.
  auto unselect_all = +[](GtkTreeView*, gpointer self) -> gboolean {
    auto* list = static_cast<EntryListView*>(self);
    RunGuarded(list->window_, [list] { list->entries_.SelectNone(); });
    // Returning FALSE lets the view clear its own selection too; the "changed" handler then runs
    // with the list already cleared.
    return FALSE;
  };
  g_signal_connect(view_, "unselect-all", reinterpret_cast<GCallback>(unselect_all), this);
}

// Must not throw into GTK: a missing row or a column index outside the text fields draws empty
// text, and any exception while setting the text also leaves the cell empty.
void EntryListView::VSTGetText(GtkTreeViewColumn*, GtkCellRenderer* cell, GtkTreeModel* model,
                               GtkTreeIter* iter, gpointer column) noexcept {
  const std::optional<std::size_t> row = Model::EntryAt(model, iter);
  const int k = ColumnIndexOf(column);
  if (!row || k < 0 || k >= kTextFieldCount) {
    g_object_set(cell, "text", "", nullptr);
    return;
  }
  // The field is read from the entry at draw time, so a changed entry shows its new text once the
  // model reports the row changed.
  const std::string& field = TextField(ListOf(column).entry(*row), k);
  try {
    // Only the first kCellTextBytes bytes reach Pango; the stored field is untouched.
    SetCellText(cell, LeadingText(field, kCellTextBytes));
  } catch (...) {
    g_object_set(cell, "text", "", nullptr);
  }
}

void EntryListView::VSTGetImageIndex(GtkTreeViewColumn*, GtkCellRenderer* cell, GtkTreeModel* model,
                                     GtkTreeIter* iter, gpointer self) noexcept {
  const std::optional<std::size_t> row = Model::EntryAt(model, iter);
  GdkPixbuf* icon = nullptr;
  // The icon stays null when the iterator maps to no entry, which clears the renderer's picture.
  if (row) icon = ServiceIcon(static_cast<EntryListView*>(self)->entries_.entry(*row).imagen);
  g_object_set(cell, "pixbuf", icon, nullptr);
}

void EntryListView::SetColumnShown(int k, bool shown) {
  gtk_tree_view_column_set_visible(column(k), shown);
}

// The cursor's index in the EntryList, or nullopt when the view has no cursor; the path is freed
// only when GTK returned one.
std::optional<std::size_t> EntryListView::CursorEntry() const {
  GtkTreePath* path = nullptr;
  gtk_tree_view_get_cursor(GTK_TREE_VIEW(view_), &path, nullptr);
  const std::optional<std::size_t> row = Model::EntryAtPath(model_, path);
  if (path != nullptr) gtk_tree_path_free(path);
  return row;
}

std::optional<std::size_t> EntryListView::EntryAt(GtkTreeIter* iter) const {
  return Model::EntryAt(model_, iter);
}

// The entry's position among the shown rows, or nullopt when the filter hides it.
std::optional<std::size_t> EntryListView::VisiblePositionOf(std::size_t entry) const {
  return Model::PositionOf(model_, entry);
}

// Only the selection and cursor handlers are blocked; the key binding handlers keep running.
void EntryListView::BlockSignals(bool block) {
  if (block) {
    g_signal_handler_block(selection_, selection_changed_id_);
    g_signal_handler_block(view_, cursor_changed_id_);
  } else {
    g_signal_handler_unblock(selection_, selection_changed_id_);
    g_signal_handler_unblock(view_, cursor_changed_id_);
  }
}

void EntryListView::Rebuild(std::optional<std::size_t> cursor) {
  Reattach(cursor, nullptr);
}

// The model is detached first so the view never sees the order half changed. A failing change is
// held until the view is reattached and its selection restored, then rethrown, so the view is
// never left without a model.
void EntryListView::Reattach(std::optional<std::size_t> cursor,
                             const std::function<void(ViewOrder&)>& change) {
  BlockSignals(true);
  gtk_tree_view_set_model(GTK_TREE_VIEW(view_), nullptr);
  // A change that fails leaves the order as it was; the view takes it back.
  std::exception_ptr failed;
  try {
    if (change) change(Model::Order(model_));
  } catch (...) {
    failed = std::current_exception();
  }
  Model::Rebuild(model_);
  ForgetCellTexts(view_);
  gtk_tree_view_set_model(GTK_TREE_VIEW(view_), model_);
  // The cursor is set only for an existing entry that the filter shows; otherwise the view is left
  // with no cursor set here.
  if (cursor && *cursor < entries_.size()) {
    if (const std::optional<std::size_t> position = Model::PositionOf(model_, *cursor)) {
      GtkTreePath* path = gtk_tree_path_new_from_indices(static_cast<gint>(*position), -1);
      // Setting the cursor selects its row; the entry list says whether it stays.
      gtk_tree_view_set_cursor(GTK_TREE_VIEW(view_), path, nullptr, FALSE);
      if (!entries_.row(*cursor).selected) gtk_tree_selection_unselect_path(selection_, path);
      gtk_tree_path_free(path);
    }
  }
  // Replayed while the signals are still blocked, so TakeSelectionFromView never sees the
  // half-built selection.
  SelectShownRowsOfList();
  // Taking a model back takes the arrows away.
  ShowSortArrows();
  BlockSignals(false);
  gtk_widget_queue_draw(view_);
  if (failed) std::rethrow_exception(failed);
}

// The next sort choice comes from the current one and the clicked column. The cursor's entry is
// remembered before the reorder and scrolled into view afterwards, at its new position.
void EntryListView::SortByColumn(int k) {
  const SortChoice next = NextSortOnClick(sort_choice(), k);
  const std::optional<std::size_t> cursor = CursorEntry();
  Reattach(cursor, [this, &next](ViewOrder& order) { order.Sort(entries_, next); });
  if (const std::optional<std::size_t> shown = cursor ? VisiblePositionOf(*cursor) : std::nullopt) {
    GtkTreePath* path = gtk_tree_path_new_from_indices(static_cast<gint>(*shown), -1);
    gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(view_), path, nullptr, FALSE, 0.0f, 0.0f);
    gtk_tree_path_free(path);
  }
}

const SortChoice& EntryListView::sort_choice() const {
  return Model::Order(model_).choice();
}

// The usual arrow on the header of the column sorted by, none on the others.
void EntryListView::ShowSortArrows() {
  const SortChoice& choice = sort_choice();
  for (int k = 0; k < kColumnCount; ++k) {
    // A direction of kStored means the rows stand as stored, so no column shows an arrow.
    const bool sorted = choice.column == k && choice.direction != SortDirection::kStored;
    gtk_tree_view_column_set_sort_indicator(column(k), sorted);
    // The order is set on every column, but it only shows where the indicator is on.
    gtk_tree_view_column_set_sort_order(column(k), choice.direction == SortDirection::kDescending
                                                       ? GTK_SORT_DESCENDING
                                                       : GTK_SORT_ASCENDING);
  }
}

std::optional<std::size_t> EntryListView::FirstSelected() const {
  return Model::Order(model_).FirstSelected(entries_);
}

bool EntryListView::ShowsListAsIs() const {
  return Model::ShowsListAsIs(model_);
}

// A replaced list keeps no cursor. cursor_changed is called by hand because its signal was blocked
// during the rebuild.
void EntryListView::RowsReplaced(const EntryList& list) {
  Reattach(std::nullopt, [&list](ViewOrder& order) { order.RowsReplaced(list); });
  if (listener_.cursor_changed) listener_.cursor_changed();
}

// The cursor is read before the change, while the model still has the old rows, and mapped to its
// index after the removal.
void EntryListView::RowsDeleted(const EntryList& list, std::span<const std::size_t> removed) {
  // The model still holds the rows as they were before the delete.
  Reattach(EntryList::IndexAfterRemoval(CursorEntry(), removed),
           [&list, removed](ViewOrder& order) { order.RowsDeleted(list, removed); });
  if (listener_.cursor_changed) listener_.cursor_changed();
}

// An append only adds the row to the model, without a rebuild, and scrolls to it when the filter
// shows it.
void EntryListView::RowAppended(const EntryList&, std::size_t row) {
  Model::RowAppended(model_, row);
  if (const std::optional<std::size_t> shown = Model::PositionOf(model_, row)) {
    GtkTreePath* path = gtk_tree_path_new_from_indices(static_cast<gint>(*shown), -1);
    gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(view_), path, nullptr, FALSE, 0.0f, 0.0f);
    gtk_tree_path_free(path);
  }
}

void EntryListView::RowChanged(const EntryList&, std::size_t row) {
  Model::RowChanged(model_, row);
}

// The view's selection is cleared and rebuilt from the list with the signals blocked, so the list
// is not rewritten from the partly cleared view.
void EntryListView::ShowSelectionOfList() {
  BlockSignals(true);
  gtk_tree_selection_unselect_all(selection_);
  SelectShownRowsOfList();
  BlockSignals(false);
  gtk_widget_queue_draw(view_);
}

// Selects the shown rows that the entry list has selected, run by run.
void EntryListView::SelectShownRowsOfList() {
  // Groups adjacent selected positions into ranges. For shown flags [no, yes, yes, no, yes], it
  // selects positions 1 to 2 and then 4 to 4, making two select_range calls.
  const std::size_t shown = Model::VisibleCount(model_);
  std::size_t position = 0;
  while (position < shown) {
    if (!entries_.row(Model::EntryAtPosition(model_, position)).selected) {
      ++position;
      continue;
    }
    const std::size_t first = position;
    while (position < shown && entries_.row(Model::EntryAtPosition(model_, position)).selected) {
      ++position;
    }
    GtkTreePath* from = gtk_tree_path_new_from_indices(static_cast<gint>(first), -1);
    GtkTreePath* to = gtk_tree_path_new_from_indices(static_cast<gint>(position - 1), -1);
    gtk_tree_selection_select_range(selection_, from, to);
    gtk_tree_path_free(from);
    gtk_tree_path_free(to);
  }
}

// The shown rows take the view's selection; hidden rows keep theirs.
void EntryListView::TakeSelectionFromView() {
  // First clears every shown row in the list, then sets again those the view reports as selected.
  // Hidden rows are never touched, and indexes past the list's size are skipped.
  const std::size_t shown = Model::VisibleCount(model_);
  for (std::size_t position = 0; position < shown; ++position) {
    const std::size_t row = Model::EntryAtPosition(model_, position);
    if (row < entries_.size()) entries_.SetSelected(row, false);
  }
  gtk_tree_selection_selected_foreach(
      selection_,
      [](GtkTreeModel* model, GtkTreePath*, GtkTreeIter* iter, gpointer list) {
        if (const std::optional<std::size_t> row = Model::EntryAt(model, iter)) {
          static_cast<EntryList*>(list)->SetSelected(*row, true);
        }
      },
      &entries_);
}

}  // namespace pivra::ui
