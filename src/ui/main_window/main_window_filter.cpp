// The main window around its list VST: building it, the filter, the count,
// and the comments that follow the focused row.
#include <memory>

#include "ui/app/app_state.h"
#include "ui/kit/message_boxes.h"
#include "ui/kit/signal_glue.h"
#include "ui/kit/widgets.h"
#include "ui/main_window/entry_list_view.h"
#include "ui/main_window/main_window.h"

namespace pivra {
namespace {

// The comments panel shows the start of a very long comment (a text view
// lays out its whole text); the details window shows it whole.
constexpr std::size_t kCommentsTextBytes = std::size_t{16} * 1024;

}  // namespace

void TForm2::BuildList() {
  ui::EntryListView::Listener listener;
  listener.selection_changed = [this] { VSTChange(); };
  listener.cursor_changed = [this] { VSTFocusChanged(list_->CursorEntry()); };
  list_ = std::make_unique<ui::EntryListView>(entries_, gtk_window(), std::move(listener));
  VST = list_->view();
  VST_scroll = list_->scroll();
  for (int k = 0; k < kColumnCount; ++k)
    VST_columns[static_cast<std::size_t>(k)] = list_->column(k);
}

void TForm2::ConnectListHandlers() {
  // Only a move of the keyboard focus from another control is an entry into
  // the list, not the window getting the desktop's focus back.
  auto focus_set = +[](GtkWindow*, GtkWidget* focus, gpointer self) {
    auto* form = static_cast<TForm2*>(self);
    if (focus != form->VST) return;
    ui::RunGuarded(form->gtk_window(), [form] { form->VSTEnter(); });
  };
  g_signal_connect_after(window_, "set-focus", reinterpret_cast<GCallback>(focus_set), this);
  OnButtonPress<&TForm2::VSTButtonPress>(VST, this);
  auto popup_key = +[](GtkWidget*, gpointer self) -> gboolean {
    auto* form = static_cast<TForm2*>(self);
    ui::RunGuarded(form->gtk_window(), [form] { form->ShowListMenuAtCursor(); });
    return TRUE;
  };
  g_signal_connect(VST, "popup-menu", reinterpret_cast<GCallback>(popup_key), this);
}

// The hidden flags changed (filter, load, delete): the view takes the list
// anew, and the comments follow the row that keeps the cursor.
void TForm2::RebuildListView(std::optional<std::size_t> cursor) {
  list_->Rebuild(cursor);
  VSTFocusChanged(list_->CursorEntry());
}

// The entry list has taken the view's selection by now.
void TForm2::VSTChange() {
  gtk_widget_queue_draw(VST);
}

void TForm2::RefreshCount() {
  ui::SetTextShrunkToFit(StaticText1_label, entries_.CountText().c_str(), kCountFontPixels,
                         /*bold=*/true, kCountTextWidth);
}

void TForm2::ShowAllRows() {
  entries_.ShowAllRows();
  ShowFilteredRows();
}

void TForm2::ApplyFilter(int field_index, const std::string& text) {
  entries_.ApplyFilter(static_cast<FilterField>(field_index), text);
  ShowFilteredRows();
}

// Filtering changes only which rows are shown: when they are the same as
// before, the view is left as it is.
void TForm2::ShowFilteredRows() {
  if (!list_->ShowsListAsIs()) RebuildListView(list_->CursorEntry());
}

std::optional<std::size_t> TForm2::PeekSelectedEntry() const {
  return list_ ? list_->FirstSelected() : entries_.FirstSelected();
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
  if (!comments_follow_focus_) {
    comments_follow_focus_ = true;
    return;
  }
  if (row) SetCommentsText(entries_.entry(*row).comentarios);
}

void TForm2::VSTEnter() {
  last_focused_row_.reset();
  VSTFocusChanged(list_->CursorEntry());
}

void TForm2::SetColumnShown(int column, bool shown) {
  list_->SetColumnShown(column, shown);
}

}  // namespace pivra
