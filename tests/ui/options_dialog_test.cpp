// The options dialog and emails.txt: what the list shows for each kind of
// line end, what GUARDAR writes, add/delete/PREDETERMINADO, and files that
// cannot be read or written.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "common/file_io.h"
#include "dialog_test_support.h"
#include "ui/dialogs/options_dialog.h"

namespace pivra::test {
namespace {

using ui::BoxKind;
using Rows = std::vector<std::string>;

// Opens the options dialog from the owner window, with helpers to press its buttons, select list
// rows and read the rows it keeps.
class OptionsDialogTest : public DialogTest {
 protected:
  // Opens the dialog from the owner, runs `act` inside it, then CERRAR.
  void InDialog(std::function<void()> act) {
    WhileShown([this] { OpenOptionsDialog(*owner_); }, std::move(act),
               [] {
                 // CERRAR is pressed only while the dialog exists and is still modal. The actions
                 // may already have closed it with the frame's close, or it may never have opened.
                 if (FindWindow<TForm7>("Form7") != nullptr &&
                     FindWindow<TForm7>("Form7")->ShowingModally())
                   Press(FindWindow<TForm7>("Form7")->BitBtn3);
               });
  }
  static void Press(GtkWidget* button) { gtk_button_clicked(GTK_BUTTON(button)); }
  static void Select(std::initializer_list<int> rows) {
    GtkTreeSelection* selection =
        gtk_tree_view_get_selection(GTK_TREE_VIEW(FindWindow<TForm7>("Form7")->ListBox1));
    // The first index given becomes the current row through the cursor, then every index is added
    // to the selection. Delete asks only when there is a current row.
    SetCursorRow(FindWindow<TForm7>("Form7")->ListBox1, *rows.begin());
    for (int row : rows) {
      GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
      gtk_tree_selection_select_path(selection, path);
      gtk_tree_path_free(path);
    }
  }
  // The rows as kept and as many rows in the list on screen.
  static Rows Shown() {
    // A mismatch between the rows on screen and the kept rows fails the test, but the kept rows
    // are still returned.
    EXPECT_EQ(RowCount(FindWindow<TForm7>("Form7")->ListBox1),
              static_cast<int>(FindWindow<TForm7>("Form7")->rows().size()));
    return FindWindow<TForm7>("Form7")->rows();
  }
};

TEST_F(OptionsDialogTest, LineEndsAreReadThroughTheDialogAndGuardarWritesLfOnly) {
  const struct {
    const char* name;
    std::string file;
    Rows rows;
    std::string saved;
  } cases[] = {
      {"CRLF", "a@x.com\r\nb@y.com\r\n", {"a@x.com", "b@y.com"}, "a@x.com\nb@y.com\n"},
      {"CR", "a@x.com\rb@y.com\r", {"a@x.com", "b@y.com"}, "a@x.com\nb@y.com\n"},
      {"last line without end", "a@x.com\nb@y.com", {"a@x.com", "b@y.com"}, "a@x.com\nb@y.com\n"},
      {"empty line kept",
       "a@x.com\r\n\r\nb@y.com\n",
       {"a@x.com", "", "b@y.com"},
       "a@x.com\n\nb@y.com\n"},
      {"BOM stays in the first",
       "\xEF\xBB\xBF"
       "a@x.com\n",
       {"\xEF\xBB\xBF"
        "a@x.com"},
       "\xEF\xBB\xBF"
       "a@x.com\n"},
      {"blanks untrimmed", " a@x.com \n", {" a@x.com "}, " a@x.com \n"},
      {"not UTF-8 kept", "\xE9t\xE9@x.com\n", {"\xE9t\xE9@x.com"}, "\xE9t\xE9@x.com\n"},
      {"empty file", "", {}, ""},
  };
  for (const auto& c : cases) {
    WriteTestFile(emails_file, c.file);
    Rows shown;
    InDialog([&] {
      shown = Shown();
      Press(FindWindow<TForm7>("Form7")->BitBtn4);
    });
    EXPECT_EQ(shown, c.rows) << c.name;
    EXPECT_EQ(ReadTestFile(emails_file), c.saved) << c.name;
  }
  EXPECT_TRUE(responder_.boxes.empty());
}

TEST_F(OptionsDialogTest, MissingFileOpensAnEmptyListAndCerrarCreatesNothing) {
  // Starts non-empty so an empty result proves the list was read. Closing with CERRAR must not
  // create the file.
  Rows shown{"not", "read"};
  InDialog([&] { shown = Shown(); });
  EXPECT_TRUE(shown.empty());
  EXPECT_FALSE(fileio::Exists(emails_file));
  EXPECT_TRUE(responder_.boxes.empty());
}

TEST_F(OptionsDialogTest, AddAppendsExactlyWhatWasTypedUnlessCancelledOrEmpty) {
  WriteTestFile(emails_file, "a@x.com\n");
  // The scripted answers are taken in order, one per press of add. Blanks with OK are added as
  // typed, empty text with OK and any Cancel add nothing, and the same address twice is added
  // twice. Five presses give five input boxes with one title and prompt, and four rows.
  responder_.Script(GTK_RESPONSE_OK, "   ");
  responder_.Script(GTK_RESPONSE_OK, "");
  responder_.Script(GTK_RESPONSE_CANCEL, "no@x.com");
  responder_.Script(GTK_RESPONSE_OK, "b@y.com");
  responder_.Script(GTK_RESPONSE_OK, "b@y.com");
  Rows shown;
  InDialog([&] {
    for (int i = 0; i < 5; ++i) Press(FindWindow<TForm7>("Form7")->BitBtn1);
    shown = Shown();
  });
  EXPECT_EQ(shown, (Rows{"a@x.com", "   ", "b@y.com", "b@y.com"}));
  ASSERT_EQ(responder_.boxes.size(), 5u);
  for (const ui::BoxRecord& box : responder_.boxes) {
    EXPECT_EQ(box.kind, BoxKind::kInput);
    EXPECT_EQ(box.title, "Pivra 1.3");
    EXPECT_EQ(box.text, "Agregar nuevo email: ");
  }
  // Closed without GUARDAR: the file is as it was.
  EXPECT_EQ(ReadTestFile(emails_file), "a@x.com\n");
}

TEST_F(OptionsDialogTest, DeleteAsksOnlyWithACurrentRowAndRemovesEverySelectedRow) {
  WriteTestFile(emails_file, "r0\nr1\nr2\nr3\nr4\n");
  Rows after_no, after_yes;
  // Starts at a value no run leaves, so 0 afterwards shows the first press asked nothing.
  std::size_t boxes_without_current_row = 99;
  InDialog([&] {
    // Without a current row, delete shows no question. With rows 1, 2 and 4 selected, No keeps all
    // five rows and Yes removes every selected row, leaving r0 and r3. Two questions are asked in
    // all, and emails.txt is unchanged because GUARDAR was never pressed.
    Press(FindWindow<TForm7>("Form7")->BitBtn2);
    boxes_without_current_row = responder_.boxes.size();
    Select({1, 2, 4});
    responder_.Script(GTK_RESPONSE_NO);
    Press(FindWindow<TForm7>("Form7")->BitBtn2);
    after_no = Shown();
    responder_.Script(GTK_RESPONSE_YES);
    Press(FindWindow<TForm7>("Form7")->BitBtn2);
    after_yes = Shown();
  });
  EXPECT_EQ(boxes_without_current_row, 0u);
  EXPECT_EQ(after_no, (Rows{"r0", "r1", "r2", "r3", "r4"}));
  EXPECT_EQ(after_yes, (Rows{"r0", "r3"}));
  ASSERT_EQ(responder_.boxes.size(), 2u);
  EXPECT_EQ(responder_.boxes[0].kind, BoxKind::kInformationQuestion);
  EXPECT_EQ(responder_.boxes[0].title, "Confirmar Eliminar");
  EXPECT_EQ(responder_.boxes[0].text, "Estas seguro de eliminar?");
  EXPECT_EQ(ReadTestFile(emails_file), "r0\nr1\nr2\nr3\nr4\n");
}

TEST_F(OptionsDialogTest, TheRealDeleteQuestionHasTheInformationIconAndYesNo) {
  WriteTestFile(emails_file, "r0\n");
  // Without the responder, the real message dialog appears. AnswerRealDialog is set up before the
  // press so it can record the dialog and answer it with No. Buttons are compared as a set,
  // ignoring their order.
  ui::SetBoxResponderForTesting(nullptr);
  std::shared_ptr<SeenDialog> seen;
  Rows after;
  InDialog([&] {
    ShowAndWait(FindWindow<TForm7>("Form7")->window());
    Select({0});
    seen = AnswerRealDialog(GTK_RESPONSE_NO);
    Press(FindWindow<TForm7>("Form7")->BitBtn2);
    after = Shown();
  });
  ASSERT_TRUE(seen && seen->seen);
  EXPECT_EQ(seen->type, GTK_MESSAGE_INFO);
  EXPECT_EQ(seen->title, "Confirmar Eliminar");
  EXPECT_EQ(seen->text, "Estas seguro de eliminar?");
  EXPECT_EQ(std::set<std::string>(seen->buttons.begin(), seen->buttons.end()),
            (std::set<std::string>{"Sí", "No"}));
  EXPECT_TRUE(seen->modal);
  EXPECT_EQ(after, Rows{"r0"});
}

TEST_F(OptionsDialogTest, PredeterminadoOffersThreeProvidersAndWritesNothingUntilGuardar) {
  WriteTestFile(emails_file, "mio@x.com\r\n");
  Rows shown;
  InDialog([&] {
    // PREDETERMINADO replaces the list with three rows from "ejemplo_1@" to "ejemplo_3@", each
    // with a different domain. The frame's close then acts as CERRAR, so the file keeps its CRLF
    // line and the dialog is no longer modal.
    Press(FindWindow<TForm7>("Form7")->BitBtn5);
    shown = Shown();
    // The frame's close is CERRAR.
    SendDeleteEvent(FindWindow<TForm7>("Form7")->window());
  });
  ASSERT_EQ(shown.size(), 3u);
  std::set<std::string> providers;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const std::string local = "ejemplo_" + std::to_string(i + 1) + "@";
    // rfind at position 0 checks that the row starts with the local part. The text after it goes
    // into a set whose size of three proves the domains differ.
    EXPECT_EQ(shown[i].rfind(local, 0), 0u) << shown[i];
    providers.insert(shown[i].substr(local.size()));
  }
  EXPECT_EQ(providers.size(), 3u);
  EXPECT_EQ(ReadTestFile(emails_file), "mio@x.com\r\n");
  EXPECT_EQ(FindWindow<TForm7>("Form7")->ShowingModally(), false);
}

TEST_F(OptionsDialogTest, GuardarOfAnEmptyListWritesZeroBytesAndShowsTheDiskForASecond) {
  WriteTestFile(emails_file, "a\nb\n");
  bool shown_after_save = false, still_open = false;
  gint64 hidden_after_ms = 0;
  InDialog([&] {
    // Both rows are deleted, so GUARDAR saves an empty list. The file must still exist with zero
    // bytes, and the dialog stays open.
    Select({0, 1});
    responder_.Script(GTK_RESPONSE_YES);
    Press(FindWindow<TForm7>("Form7")->BitBtn2);
    EXPECT_FALSE(gtk_widget_get_visible(FindWindow<TForm7>("Form7")->Image1));
    const gint64 saved_at = g_get_monotonic_time();
    Press(FindWindow<TForm7>("Form7")->BitBtn4);
    shown_after_save = gtk_widget_get_visible(FindWindow<TForm7>("Form7")->Image1);
    // Events keep running meanwhile: this loop is the proof.
    EXPECT_TRUE(WaitUntil(
        [] { return !gtk_widget_get_visible(FindWindow<TForm7>("Form7")->Image1); }, 3000));
    // g_get_monotonic_time counts microseconds, so dividing by 1000 gives milliseconds; 1010000
    // microseconds gives 1010. The picture must hide between 950 and 2500 milliseconds after
    // GUARDAR.
    hidden_after_ms = (g_get_monotonic_time() - saved_at) / 1000;
    still_open = FindWindow<TForm7>("Form7")->ShowingModally();
  });
  EXPECT_TRUE(shown_after_save);
  EXPECT_GE(hidden_after_ms, 950);
  EXPECT_LT(hidden_after_ms, 2500);
  EXPECT_TRUE(still_open);
  EXPECT_EQ(ReadTestFile(emails_file), "");
  EXPECT_TRUE(fileio::Exists(emails_file));
}

TEST_F(OptionsDialogTest, AnUnreadableFileIsReportedAndTheDialogDoesNotOpen) {
  // Reading a folder fails with EISDIR, so OpenOptionsDialog reports it and returns without a
  // dialog, leaving nothing to close. The one error box is parented to the owner and names the
  // path and the system message.
  ASSERT_EQ(::mkdir(emails_file.c_str(), 0700), 0);  // a folder where the file should be
  OpenOptionsDialog(*owner_);                        // returns at once: nothing to close
  EXPECT_EQ(FindWindow<TForm7>("Form7"), nullptr);
  ASSERT_EQ(responder_.boxes.size(), 1u);
  const ui::BoxRecord& box = responder_.boxes[0];
  EXPECT_EQ(box.kind, BoxKind::kError);
  EXPECT_EQ(box.parent, owner_->gtk_window());
  EXPECT_EQ(box.text,
            "No se pudo leer la lista de emails:\n" + emails_file + "\n\n" + std::strerror(EISDIR));
}

// Write fault hook that ignores the path and size and reports ENOSPC for every write. It is
// installed before the dialog opens and removed after it closes, so only this test's writes fail.
int NoSpaceLeft(const std::string&, std::size_t) {
  return ENOSPC;
}

TEST_F(OptionsDialogTest, AFailedGuardarIsReportedAndTheDialogAndFileStayAsTheyWere) {
  WriteTestFile(emails_file, "a@x.com\n");
  fileio::SetWriteFaultHookForTesting(&NoSpaceLeft);
  bool still_open = false, disk_shown = true;
  InDialog([&] {
    // PREDETERMINADO changes the list, then GUARDAR fails. The dialog stays open, the disk picture
    // never shows, one error names the path and the reason, and the file keeps its old bytes.
    Press(FindWindow<TForm7>("Form7")->BitBtn5);
    Press(FindWindow<TForm7>("Form7")->BitBtn4);
    still_open = FindWindow<TForm7>("Form7")->ShowingModally();
    disk_shown = gtk_widget_get_visible(FindWindow<TForm7>("Form7")->Image1);
  });
  fileio::SetWriteFaultHookForTesting(nullptr);
  EXPECT_TRUE(still_open);
  EXPECT_FALSE(disk_shown);
  ASSERT_EQ(responder_.boxes.size(), 1u);
  EXPECT_EQ(responder_.boxes[0].kind, BoxKind::kError);
  EXPECT_EQ(responder_.boxes[0].text, "No se pudo guardar la lista de emails:\n" + emails_file +
                                          "\n\n" + std::strerror(ENOSPC));
  EXPECT_EQ(ReadTestFile(emails_file), "a@x.com\n");
}

TEST_F(OptionsDialogTest, LooksAsDrawn) {
  InDialog([&] {
    ShowAndWait(FindWindow<TForm7>("Form7")->window());
    GtkWindow* window = FindWindow<TForm7>("Form7")->gtk_window();
    EXPECT_STREQ(gtk_window_get_title(window), "Opciones de Pivra");
    EXPECT_FALSE(gtk_window_get_resizable(window));
    EXPECT_TRUE(gtk_window_get_modal(window));
    EXPECT_EQ(gtk_window_get_transient_for(window), owner_->gtk_window());
    // Each box is x, y, width, height. The window is allocated 406 by 359, and the notebook and
    // the three lower buttons sit at fixed places.
    EXPECT_EQ(AllocationOf(FindWindow<TForm7>("Form7")->window()), (Box{0, 0, 406, 359}));
    const struct {
      GtkWidget* widget;
      Box box;
    } placed[] = {
        {FindWindow<TForm7>("Form7")->PageControl1, {16, 16, 376, 280}},
        {FindWindow<TForm7>("Form7")->BitBtn5, {16, 304, 144, 44}},
        {FindWindow<TForm7>("Form7")->BitBtn4, {216, 304, 98, 44}},
        {FindWindow<TForm7>("Form7")->BitBtn3, {318, 304, 74, 44}},
    };
    for (const auto& p : placed) EXPECT_EQ(AllocationOf(p.widget), p.box);
    // The hidden picture has no allocation yet: its place and size as set.
    gint x = 0, y = 0, width = 0, height = 0;
    // The hidden picture's place is read from its parent's "x" and "y" child properties, and its
    // size from its size request.
    gtk_container_child_get(
        GTK_CONTAINER(gtk_widget_get_parent(FindWindow<TForm7>("Form7")->Image1)),
        FindWindow<TForm7>("Form7")->Image1, "x", &x, "y", &y, nullptr);
    gtk_widget_get_size_request(FindWindow<TForm7>("Form7")->Image1, &width, &height);
    EXPECT_EQ((Box{x, y, width, height}), (Box{167, 316, 32, 32}));
    // On the page, relative to it.
    GtkAllocation page;
    gtk_widget_get_allocation(FindWindow<TForm7>("Form7")->TabSheet1, &page);
    const Box list = AllocationOf(FindWindow<TForm7>("Form7")->ListBox1_scroll);
    // Subtracting the page's origin gives places inside the tab: the list at 8, 8, add at 8, 208
    // and delete beside it at 80, 208.
    EXPECT_EQ((Box{list.x - page.x, list.y - page.y, list.width, list.height}),
              (Box{8, 8, 352, 192}));
    const Box add = AllocationOf(FindWindow<TForm7>("Form7")->BitBtn1);
    EXPECT_EQ((Box{add.x - page.x, add.y - page.y, add.width, add.height}), (Box{8, 208, 72, 32}));
    const Box del = AllocationOf(FindWindow<TForm7>("Form7")->BitBtn2);
    EXPECT_EQ((Box{del.x - page.x, del.y - page.y, del.width, del.height}), (Box{80, 208, 72, 32}));
    EXPECT_STREQ(
        gtk_notebook_get_tab_label_text(GTK_NOTEBOOK(FindWindow<TForm7>("Form7")->PageControl1),
                                        FindWindow<TForm7>("Form7")->TabSheet1),
        "Email");
    EXPECT_EQ(gtk_tree_selection_get_mode(gtk_tree_view_get_selection(
                  GTK_TREE_VIEW(FindWindow<TForm7>("Form7")->ListBox1))),
              GTK_SELECTION_MULTIPLE);
    EXPECT_EQ(FontPixels(FindWindow<TForm7>("Form7")->ListBox1), 16);
    EXPECT_FALSE(gtk_widget_get_visible(FindWindow<TForm7>("Form7")->Image1));
    for (const char* name : {"Emails", "add", "delete", "PREDETERMINADO", "GUARDAR", "CERRAR"}) {
      EXPECT_NE(FindByAccessibleName(FindWindow<TForm7>("Form7")->window(), name), nullptr) << name;
    }
  });
}

}  // namespace
}  // namespace pivra::test
