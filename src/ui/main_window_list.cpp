// The main list VST: its columns and cells, the selection kept in the entry
// list (so that rows hidden by the filter stay selected), the filter, the
// count and the comments that follow the focused row.
#include <glib.h>

#include "ui/app_state.h"
#include "ui/dialogs.h"
#include "ui/entry_list_model.h"
#include "ui/main_window.h"
#include "ui/service_icons.h"
#include "ui/signal_glue.h"
#include "ui/widgets.h"

namespace pivra {
namespace {

constexpr int kRowHeight = 30;
constexpr int kHeaderHeight = 25;
constexpr int kRowFontPixels = 13;
constexpr std::uint32_t kHeaderColour = 0x0071E1;
// A cell draws at most the start of its text: Pango lays out the whole text
// it is given even where the column shows a few dozen characters, and one
// field of 10 MB froze the window for seconds. The entry keeps its text whole.
constexpr std::size_t kCellTextBytes = 8192;
// The comments panel likewise shows the start of a very long comment (a text
// view lays out its whole text); the details window shows it whole.
constexpr std::size_t kCommentsTextBytes = 16 * 1024;

// No gap between the 30-pixel rows.
constexpr const char* kListStyle =
    "style \"pivra-main-list\" { GtkTreeView::vertical-separator = 0 }\n"
    "widget \"*.VST\" style \"pivra-main-list\"\n";

struct ColumnDesign {
  const char* caption;
  int width;
  bool shown;
};
constexpr ColumnDesign kColumns[TForm2::kColumnCount] = {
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

GtkWidget* NewHeaderLabel(const char* caption) {
  GtkWidget* label = gtk_label_new(caption);
  ui::SetFontPixels(label, kRowFontPixels, true);
  ui::SetForeground(label, ui::ColorFromRgb(kHeaderColour));
  gtk_widget_show(label);
  return label;
}

TForm2* FormOf(gpointer column) {
  return static_cast<TForm2*>(g_object_get_data(G_OBJECT(column), "pivra-form"));
}

int ColumnIndexOf(gpointer column) {
  return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(column), "pivra-column"));
}

// A key binding of the view that moves the cursor or changes the selection
// (its arguments between the view and the data are `Args`): it runs on the
// rows shown, so the rows that the filter hides are deselected first. The
// view's own handler runs after it.
template <class... Args>
gboolean BeforeSelectionKey(GtkTreeView*, Args..., gpointer self) {
  auto* form = static_cast<TForm2*>(self);
  ui::RunGuarded(form->gtk_window(), [form] { form->entries().DeselectHidden(); });
  return FALSE;
}

}  // namespace

void TForm2::BuildList() {
  static const bool style_parsed = (gtk_rc_parse_string(kListStyle), true);
  (void)style_parsed;
  model_ = ui::NewEntryListModel(entries_);
  VST = gtk_tree_view_new_with_model(model_);
  gtk_widget_set_name(VST, "VST");
  ui::SetAccessibleName(VST, "Entradas");
  ui::SetFontPixels(VST, kRowFontPixels);
  gtk_tree_view_set_enable_search(GTK_TREE_VIEW(VST), FALSE);
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(VST), TRUE);
  selection_ = gtk_tree_view_get_selection(GTK_TREE_VIEW(VST));
  gtk_tree_selection_set_mode(selection_, GTK_SELECTION_MULTIPLE);
  // A row is its cells plus the focus line above and below them.
  gint focus_line = 0;
  gtk_widget_style_get(VST, "focus-line-width", &focus_line, nullptr);
  cell_height_ = kRowHeight - 2 * focus_line;
  for (int k = 0; k < kColumnCount; ++k) AddColumn(k, kColumns[k].caption, kColumns[k].width);
  // Every column has a fixed width and every row the same height, so the
  // view never measures rows it does not draw.
  gtk_tree_view_set_fixed_height_mode(GTK_TREE_VIEW(VST), TRUE);
  ui::KeepSelectionColourWhenUnfocused(VST);

  VST_scroll = ui::NewScrolledFrame(VST);
}

void TForm2::AddColumn(int index, const char* caption, int width) {
  GtkTreeViewColumn* column = gtk_tree_view_column_new();
  g_object_set_data(G_OBJECT(column), "pivra-form", this);
  g_object_set_data(G_OBJECT(column), "pivra-column", GINT_TO_POINTER(index));
  gtk_tree_view_column_set_widget(column, NewHeaderLabel(caption));
  gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
  gtk_tree_view_column_set_fixed_width(column, width);
  gtk_tree_view_column_set_resizable(column, TRUE);
  gtk_tree_view_column_set_reorderable(column, TRUE);
  gtk_tree_view_column_set_clickable(column, FALSE);  // no sorting
  if (index == 1) {
    GtkCellRenderer* icon = gtk_cell_renderer_pixbuf_new();
    gtk_cell_renderer_set_fixed_size(icon, -1, cell_height_);
    gtk_tree_view_column_pack_start(column, icon, FALSE);
    gtk_tree_view_column_set_cell_data_func(column, icon, &TForm2::VSTGetImageIndex, this, nullptr);
  }
  GtkCellRenderer* text = gtk_cell_renderer_text_new();
  gtk_cell_renderer_set_fixed_size(text, -1, cell_height_);
  g_object_set(text, "editable", FALSE, nullptr);
  gtk_tree_view_column_pack_start(column, text, TRUE);
  gtk_tree_view_column_set_cell_data_func(column, text, &TForm2::VSTGetText, column, nullptr);
  gtk_tree_view_column_set_visible(column, kColumns[index].shown);
  gtk_tree_view_append_column(GTK_TREE_VIEW(VST), column);
  // The header's height is the button's; the button exists once the column is in the view.
  if (GtkWidget* button = column->button) gtk_widget_set_size_request(button, -1, kHeaderHeight);
  VST_columns[static_cast<std::size_t>(index)] = column;
}

void TForm2::ConnectListHandlers() {
  selection_changed_id_ = OnSignal<&TForm2::VSTChange>(selection_, "changed", this);
  auto cursor_changed = +[](GtkTreeView*, gpointer self) {
    auto* form = static_cast<TForm2*>(self);
    ui::RunGuarded(form->gtk_window(), [form] { form->VSTFocusChanged(form->CursorEntry()); });
  };
  cursor_changed_id_ =
      g_signal_connect(VST, "cursor-changed", reinterpret_cast<GCallback>(cursor_changed), this);
  // Only a move of the keyboard focus from another control is an entry into
  // the list, not the window getting the desktop's focus back.
  auto focus_set = +[](GtkWindow*, GtkWidget* focus, gpointer self) {
    auto* form = static_cast<TForm2*>(self);
    if (focus != form->VST) return;
    ui::RunGuarded(form->gtk_window(), [form] { form->VSTEnter(); });
  };
  g_signal_connect_after(window_, "set-focus", reinterpret_cast<GCallback>(focus_set), this);
  OnButtonPress<&TForm2::VSTButtonPress>(VST, this);
  g_signal_connect(VST, "move-cursor",
                   reinterpret_cast<GCallback>(&BeforeSelectionKey<GtkMovementStep, gint>), this);
  g_signal_connect(VST, "select-cursor-row",
                   reinterpret_cast<GCallback>(&BeforeSelectionKey<gboolean>), this);
  g_signal_connect(VST, "toggle-cursor-row", reinterpret_cast<GCallback>(&BeforeSelectionKey<>),
                   this);
  // The view's own "select none" key clears every row, as "Seleccionar Nada" does.
  auto unselect_all = +[](GtkTreeView*, gpointer self) -> gboolean {
    auto* form = static_cast<TForm2*>(self);
    ui::RunGuarded(form->gtk_window(), [form] { form->entries().SelectNone(); });
    return FALSE;
  };
  g_signal_connect(VST, "unselect-all", reinterpret_cast<GCallback>(unselect_all), this);
  auto popup_key = +[](GtkWidget*, gpointer self) -> gboolean {
    auto* form = static_cast<TForm2*>(self);
    ui::RunGuarded(form->gtk_window(), [form] { form->PopupMenu2Popup(); });
    return TRUE;
  };
  g_signal_connect(VST, "popup-menu", reinterpret_cast<GCallback>(popup_key), this);
}

void TForm2::VSTGetText(GtkTreeViewColumn*, GtkCellRenderer* cell, GtkTreeModel* model,
                        GtkTreeIter* iter, gpointer column) noexcept {
  const std::optional<std::size_t> row = ui::EntryAt(model, iter);
  const int k = ColumnIndexOf(column);
  if (!row || k < 0 || k >= kTextFieldCount) {
    g_object_set(cell, "text", "", nullptr);
    return;
  }
  const std::string& field = TextField(FormOf(column)->entries_.entry(*row), k);
  try {
    ui::SetCellText(cell, ui::LeadingText(field, kCellTextBytes));
  } catch (...) {
    g_object_set(cell, "text", "", nullptr);
  }
}

void TForm2::VSTGetImageIndex(GtkTreeViewColumn*, GtkCellRenderer* cell, GtkTreeModel* model,
                              GtkTreeIter* iter, gpointer self) noexcept {
  const std::optional<std::size_t> row = ui::EntryAt(model, iter);
  GdkPixbuf* icon = nullptr;
  if (row) icon = ui::ServiceIcon(static_cast<TForm2*>(self)->entries_.entry(*row).imagen);
  g_object_set(cell, "pixbuf", icon, nullptr);
}

std::optional<std::size_t> TForm2::CursorEntry() const {
  GtkTreePath* path = nullptr;
  gtk_tree_view_get_cursor(GTK_TREE_VIEW(VST), &path, nullptr);
  const std::optional<std::size_t> row = ui::EntryAtPath(model_, path);
  if (path != nullptr) gtk_tree_path_free(path);
  return row;
}

void TForm2::BlockListSignals(bool block) {
  if (block) {
    g_signal_handler_block(selection_, selection_changed_id_);
    g_signal_handler_block(VST, cursor_changed_id_);
  } else {
    g_signal_handler_unblock(selection_, selection_changed_id_);
    g_signal_handler_unblock(VST, cursor_changed_id_);
  }
}

// The hidden flags changed (filter, load, delete): the view takes the model
// anew in one step. The focused row stays if it is still shown, and every
// shown row takes its selection from the entry list. `cursor` is the focused
// row's index in the list as it is now (the view may still hold old indexes).
void TForm2::RebuildListView(std::optional<std::size_t> cursor) {
  BlockListSignals(true);
  gtk_tree_view_set_model(GTK_TREE_VIEW(VST), nullptr);
  ui::RebuildEntryListModel(model_);
  gtk_tree_view_set_model(GTK_TREE_VIEW(VST), model_);
  if (cursor && *cursor < entries_.size()) {
    if (const std::optional<std::size_t> position = ui::VisiblePositionOf(model_, *cursor)) {
      GtkTreePath* path = gtk_tree_path_new_from_indices(static_cast<gint>(*position), -1);
      // Setting the cursor selects its row; the entry list says whether it stays.
      gtk_tree_view_set_cursor(GTK_TREE_VIEW(VST), path, nullptr, FALSE);
      if (!entries_.row(*cursor).selected) gtk_tree_selection_unselect_path(selection_, path);
      gtk_tree_path_free(path);
    }
  }
  ApplySelectionToView();
  BlockListSignals(false);
  VSTFocusChanged(CursorEntry());
  gtk_widget_queue_draw(VST);
}

// Selects the shown rows that the entry list has selected, run by run (the
// view has just taken the model: nothing else is selected).
void TForm2::ApplySelectionToView() {
  const std::size_t shown = ui::VisibleRowCount(model_);
  std::size_t position = 0;
  while (position < shown) {
    if (!entries_.row(ui::EntryAtPosition(model_, position)).selected) {
      ++position;
      continue;
    }
    const std::size_t first = position;
    while (position < shown && entries_.row(ui::EntryAtPosition(model_, position)).selected) {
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
void TForm2::SyncSelectionFromView() {
  const std::size_t shown = ui::VisibleRowCount(model_);
  for (std::size_t position = 0; position < shown; ++position) {
    const std::size_t row = ui::EntryAtPosition(model_, position);
    if (row < entries_.size()) entries_.SetSelected(row, false);
  }
  gtk_tree_selection_selected_foreach(
      selection_,
      [](GtkTreeModel* model, GtkTreePath*, GtkTreeIter* iter, gpointer self) {
        if (const std::optional<std::size_t> row = ui::EntryAt(model, iter)) {
          static_cast<TForm2*>(self)->entries_.SetSelected(*row, true);
        }
      },
      this);
}

void TForm2::VSTChange() {
  SyncSelectionFromView();
  gtk_widget_queue_draw(VST);
}

void TForm2::RefreshCount() {
  gtk_label_set_text(GTK_LABEL(StaticText1_label), entries_.CountText().c_str());
}

// Filtering changes only which rows are shown: when they are the same as
// before, the view is left as it is.
void TForm2::ShowAllRows() {
  entries_.ShowAllRows();
  if (!ui::ShowsListAsIs(model_)) RebuildListView(CursorEntry());
}

void TForm2::ApplyFilter(int field_index, const std::string& text) {
  entries_.ApplyFilter(static_cast<FilterField>(field_index), text);
  if (!ui::ShowsListAsIs(model_)) RebuildListView(CursorEntry());
}

std::optional<std::size_t> TForm2::PeekSelectedEntry() const {
  return entries_.FirstSelected();
}

std::optional<std::size_t> TForm2::GetSelectedEntry() {
  std::optional<std::size_t> row = PeekSelectedEntry();
  if (!row) ui::ShowInformation(gtk_window(), "Seleccione un item primero!");
  return row;
}

void TForm2::ed_filterChange() {
  const std::string text = gtk_entry_get_text(GTK_ENTRY(ed_filter));
  if (text.empty()) {
    ShowAllRows();
    return;
  }
  ApplyFilter(gtk_combo_box_get_active(GTK_COMBO_BOX(ComboBox1)), text);
}

void TForm2::ComboBox1Change() {
  ui::ClearEntry(ed_filter);
  gtk_widget_grab_focus(ed_filter);
}

void TForm2::BitBtn1Click() {
  ui::ClearEntry(ed_filter);
}

void TForm2::SetCommentsText(const std::string& text) {
  ui::SetMemoText(Memo_comentarios, ui::LeadingText(text, kCommentsTextBytes));
}

std::string TForm2::CommentsText() const {
  return ui::MemoText(Memo_comentarios);
}

// The comments follow the focused row; a delete skips the next fill once.
void TForm2::VSTFocusChanged(std::optional<std::size_t> row) {
  if (row == last_focused_row_) return;
  last_focused_row_ = row;
  if (!PeekSelectedEntry()) return;
  if (!comments_follow_focus) {
    comments_follow_focus = true;
    return;
  }
  if (row) SetCommentsText(entries_.entry(*row).comentarios);
}

void TForm2::VSTEnter() {
  last_focused_row_.reset();
  VSTFocusChanged(CursorEntry());
}

void TForm2::SetColumnShown(int column, bool shown) {
  gtk_tree_view_column_set_visible(VST_columns[static_cast<std::size_t>(column)], shown);
}

}  // namespace pivra
