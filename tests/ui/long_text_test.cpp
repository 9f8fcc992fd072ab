// A field of megabytes: the list draws only the start of its cell and the
// comments panel the start of a long comment, while the entry keeps every
// byte, the details window and the edit dialog are not cut by those limits,
// and an edit that leaves the field alone stores it unchanged.
#include "main_window_fixture.h"
#include "ui/app_state.h"
#include "ui/details_window.h"
#include "ui/dialog_widgets.h"
#include "ui/edit_entry_dialog.h"

namespace pivra::test {
namespace {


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

TEST_F(LongTextTest, TheDetailsAndTheEditDialogAreNotCutAndAnUntouchedFieldIsStoredWhole) {
  // Past what a one-line text field of the toolkit holds (64 KB).
  TForm2& w = OpenWithLongTexts(200 * 1024, 200 * 1024);
  TForm4& details = FillDetailsWindow(w, w.entries().entry(0));
  // The one-line field shows as much as it holds.
  const std::string details_user = ui::EntryText(details.Edit1);
  EXPECT_GT(details_user.size(), 60000u);
  EXPECT_TRUE(StartsWith(utf8_, details_user));
  EXPECT_NE(details.MemoText().find(long_comment_), std::string::npos);

  for (std::size_t row = 0; row < 2; ++row) {
    SCOPED_TRACE(row);
    std::string memo;
    RunSoon([&memo] {
      ASSERT_NE(Form6, nullptr);
      memo = ui::MemoText(Form6->Memo_NOTAS_EDITAR);
      gtk_button_clicked(GTK_BUTTON(Form6->BT_ACTUALIZAR_DATOS));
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
    gtk_entry_set_text(GTK_ENTRY(Form6->Edit_USUARIO_EDITAR), "ana");
    gtk_button_clicked(GTK_BUTTON(Form6->BT_ACTUALIZAR_DATOS));
  });
  const std::optional<TData> edited = RunEditEntryDialog(w, w.entries().entry(0));
  ASSERT_TRUE(edited.has_value());
  EXPECT_EQ(edited->usuario, "ana");
}

}  // namespace
}  // namespace pivra::test
