// A field of megabytes: the list draws only the start of its cell and the
// comments panel the start of a long comment, while the entry keeps every
// byte, the details window and the edit dialog are not cut by those limits,
// and an edit that leaves the field alone stores it unchanged.
#include "main_window_fixture.h"
#include "ui/app/app_state.h"
#include "ui/dialogs/edit_entry_dialog.h"
#include "ui/kit/widgets.h"
#include "ui/windows/details_window.h"

namespace pivra::test {
namespace {

constexpr std::size_t kTenMegabytes = 10 * 1024 * 1024;
constexpr int kUsuarioColumn = 2;

// `piece` repeated up to `bytes` bytes.
std::string Repeated(const std::string& piece, std::size_t bytes) {
  std::string text;
  text.reserve(bytes);
  while (text.size() + piece.size() <= bytes) text += piece;
  return text;
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// The text that the list's cell of `column` gets for the row shown at `position`.
std::string CellText(TForm2& w, int column, int position) {
  GtkTreeViewColumn* tree_column = w.VST_columns[static_cast<std::size_t>(column)];
  GtkTreeIter iter;
  EXPECT_TRUE(gtk_tree_model_iter_nth_child(w.list_model(), &iter, nullptr, position));
  gtk_tree_view_column_cell_set_cell_data(tree_column, w.list_model(), &iter, FALSE, FALSE);
  GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(tree_column));
  gchar* text = nullptr;
  g_object_get(g_list_last(cells)->data, "text", &text, nullptr);
  g_list_free(cells);
  std::string result = text != nullptr ? text : "";
  g_free(text);
  return result;
}

class LongTextTest : public MainWindowTest {
 protected:
  // Two entries with a long usuario: three-byte characters (`utf8_bytes`),
  // so that a cut may fall inside one, and bytes that are not UTF-8 (shown
  // as U+FFFD); both with a comment of 100 KB. Strings this long are compared
  // with EXPECT_TRUE: a failure must not print megabytes.
  TForm2& OpenWithLongTexts(std::size_t utf8_bytes, std::size_t not_utf8_bytes) {
    utf8_ = Repeated("añ", utf8_bytes);
    not_utf8_ = Repeated("x\xff", not_utf8_bytes);
    long_comment_ = Repeated("nota larga ", 100 * 1024);
    EntryList list;
    for (const std::string* usuario : {&utf8_, &not_utf8_}) {
      TData d;
      d.servicio = "Gmail";
      d.usuario = *usuario;
      d.password = "clave";
      d.comentarios = long_comment_;
      list.Append(std::move(d));
    }
    return OpenMainWindowWith(list);
  }

  std::string utf8_;
  std::string not_utf8_;
  std::string long_comment_;
};

TEST_F(LongTextTest, TheListDrawsTheStartOfATenMegabyteCellAndTheEntryKeepsItAll) {
  TForm2& w = OpenWithLongTexts(kTenMegabytes, kTenMegabytes / 10);
  const struct {
    const std::string& stored;
    std::string shown_start;  // the cell is a few thousand characters of this
  } rows[] = {{utf8_, utf8_}, {not_utf8_, Repeated("x\xef\xbf\xbd", 4 * 8192)}};
  for (int row = 0; row < 2; ++row) {
    SCOPED_TRACE(row);
    EXPECT_TRUE(w.entries().entry(static_cast<std::size_t>(row)).usuario == rows[row].stored);
    const std::string cell = CellText(w, kUsuarioColumn, row);
    EXPECT_TRUE(g_utf8_validate(cell.c_str(), static_cast<gssize>(cell.size()), nullptr));
    EXPECT_GE(g_utf8_strlen(cell.c_str(), -1), 2000);
    EXPECT_LE(cell.size(), 4u * 8192);
    EXPECT_TRUE(StartsWith(rows[row].shown_start, cell)) << cell.size() << " bytes";
  }

  // The comments panel shows the start of the focused row's long comment.
  FocusRow(0);
  const std::string comments = w.CommentsText();
  EXPECT_GE(comments.size(), 2000u);
  EXPECT_LT(comments.size(), long_comment_.size());
  EXPECT_TRUE(StartsWith(long_comment_, comments));
}

TEST_F(LongTextTest, TheDetailsAndTheEditDialogAreNotCutAndAnUntouchedFieldIsStoredWhole) {
  // Past what a one-line text field of the toolkit holds (64 KB).
  TForm2& w = OpenWithLongTexts(200 * 1024, 200 * 1024);
  TForm4& details = w.FillDetailsWindow(w.entries().entry(0));
  // The one-line field shows as much as it holds.
  const std::string details_user = ui::EntryText(details.Edit1);
  EXPECT_GT(details_user.size(), 60000u);
  EXPECT_TRUE(StartsWith(utf8_, details_user));
  EXPECT_NE(details.MemoText().find(long_comment_), std::string::npos);

  for (std::size_t row = 0; row < 2; ++row) {
    SCOPED_TRACE(row);
    std::string memo;
    RunSoon([&memo] {
      ASSERT_NE(FindWindow<TForm6>("Form6"), nullptr);
      memo = ui::MemoText(FindWindow<TForm6>("Form6")->Memo_NOTAS_EDITAR);
      gtk_button_clicked(GTK_BUTTON(FindWindow<TForm6>("Form6")->BT_ACTUALIZAR_DATOS));
    });
    const TData before = w.entries().entry(row);
    const std::optional<TData> edited = RunEditEntryDialog(w, before);
    ASSERT_TRUE(edited.has_value());
    EXPECT_TRUE(memo == long_comment_);
    EXPECT_TRUE(edited->usuario == before.usuario) << edited->usuario.size() << " bytes";
    EXPECT_TRUE(edited->comentarios == before.comentarios);
  }

  // A field the user changes takes what it holds.
  RunSoon([] {
    gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm6>("Form6")->Edit_USUARIO_EDITAR), "ana");
    gtk_button_clicked(GTK_BUTTON(FindWindow<TForm6>("Form6")->BT_ACTUALIZAR_DATOS));
  });
  const std::optional<TData> edited = RunEditEntryDialog(w, w.entries().entry(0));
  ASSERT_TRUE(edited.has_value());
  EXPECT_EQ(edited->usuario, "ana");
}

}  // namespace
}  // namespace pivra::test
