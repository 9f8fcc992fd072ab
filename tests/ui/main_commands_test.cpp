// The main window's commands: delete, reveal, the paired menu checks, select
// all and none, the popup menu, the web pages, the backup, and the add and
// edit dialogs' results landing in the list.
#include "main_window_fixture.h"
#include "ui/app/app_state.h"
#include "ui/app/application.h"
#include "ui/dialogs/add_entry_dialog.h"
#include "ui/dialogs/edit_entry_dialog.h"
#include "ui/dialogs/options_dialog.h"
#include "ui/kit/browser_opener.h"
#include "ui/kit/vault_prompts.h"
#include "ui/kit/widgets.h"
#include "ui/windows/details_window.h"
#include "vault/vault_cipher.h"
#include "vault/vault_stream.h"

namespace pivra::test {
namespace {

using ui::BoxKind;
using Rows = std::vector<std::string>;

// Fixture helpers for this file. Click and Activate fire a widget's signal and then call
// DrainEvents, so the checks that follow see what the handlers did. Checked and ColumnShown only
// read state from main_.
class MainCommandsTest : public MainWindowTest {
 protected:
  void Click(GtkWidget* button) {
    gtk_button_clicked(GTK_BUTTON(button));
    DrainEvents();
  }
  // gtk_menu_item_activate emits "activate" as a menu pick would, without the menu having to be
  // open.
  void Activate(GtkWidget* item) {
    gtk_menu_item_activate(GTK_MENU_ITEM(item));
    DrainEvents();
  }
  bool Checked(GtkWidget* item) {
    return gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item));
  }
  // k is one of TForm2's column constants; the cast is needed because VST_columns is indexed with
  // std::size_t.
  bool ColumnShown(int k) {
    return gtk_tree_view_column_get_visible(main_->VST_columns[static_cast<std::size_t>(k)]);
  }
  // Servicio "i": Gmail, www.misitio.pe and Wifi shown; Facebook and Paypal hidden.
  void FilterServicesWithI() {
    // Entry 1 of ComboBox1 picks the column the filter searches, which the selection tests label
    // "Servicio". The filter text is typed only after events are drained, so it applies to that
    // column.
    gtk_combo_box_set_active(GTK_COMBO_BOX(main_->ComboBox1), 1);
    DrainEvents();
    TypeFilter("i");
  }
};

TEST_F(MainCommandsTest, DeleteRemovesEverySelectedRowHiddenOnesIncluded) {
  TForm2& w = OpenMainWindow();
  SelectRows({0, 2, 3});
  FilterServicesWithI();
  ASSERT_EQ(ShownServices(), (Rows{"Gmail", "www.misitio.pe", "Wifi"}));
  ASSERT_EQ(SelectedServices(), (Rows{"Gmail", "www.misitio.pe", "Paypal"}));

  // Script sets the answer that the next recorded box returns; YES lets the delete go ahead.
  responder_.Script(GTK_RESPONSE_YES);
  Click(w.SpeedButton2);
  ASSERT_EQ(responder_.boxes.size(), 1u);
  EXPECT_EQ(responder_.boxes[0].kind, BoxKind::kConfirmation);
  EXPECT_EQ(responder_.boxes[0].text, "Are you sure you want to delete this items ?");
  // CountText counts every entry, not just the rows shown. Five minus three is two, and one of the
  // two, Facebook, is still hidden by the filter.
  EXPECT_EQ(CountText(), "2");
  TypeFilter("");
  EXPECT_EQ(ShownServices(), (Rows{"Facebook", "Wifi"}));
  // Deleting empties the comments panel, even though a row had been focused before.
  EXPECT_EQ(w.CommentsText(), "");
  // The first focus after a delete leaves the comments empty; the next fills them.
  FocusRow(1);
  EXPECT_EQ(w.CommentsText(), "");
  FocusRow(0);
  FocusRow(1);
  EXPECT_EQ(w.CommentsText(), "router del piso 2");
}

// Deleting the focused row at the highest index must not leave a focus index that points past the
// end of the four remaining rows.
TEST_F(MainCommandsTest, DeletingTheFocusedLastRowKeepsTheOthersIntact) {
  TForm2& w = OpenMainWindow();
  FocusRow(4);  // Wifi, the last row
  responder_.Script(GTK_RESPONSE_YES);
  Click(w.SpeedButton2);
  ASSERT_EQ(responder_.boxes.size(), 1u);  // the question, no error report
  EXPECT_EQ(CountText(), "4");
  EXPECT_EQ(ShownServices(), (Rows{"Gmail", "Facebook", "www.misitio.pe", "Paypal"}));
  // The remembered focus is dropped rather than kept at 4, and the next FocusRow sets it again.
  EXPECT_FALSE(w.last_focused_row().has_value());
  FocusRow(2);
  EXPECT_EQ(w.last_focused_row(), std::optional<std::size_t>(2));
}

// With nothing selected, delete shows an information box instead of asking. No answer is scripted
// because no question is expected.
TEST_F(MainCommandsTest, DeleteWithoutASelectionOrWithoutYesChangesNothing) {
  TForm2& w = OpenMainWindow();
  Click(w.SpeedButton2);
  ASSERT_EQ(responder_.boxes.size(), 1u);
  EXPECT_EQ(responder_.boxes[0].kind, BoxKind::kInformation);
  EXPECT_EQ(responder_.boxes[0].text, "Seleccione un item primero!");

  FocusRow(0);
  // GTK_RESPONSE_DELETE_EVENT is what a box closed from its title bar returns, and it must count
  // as a no just like GTK_RESPONSE_NO. Row 0 is focused again at the end of each pass, so both
  // passes start alike.
  for (int answer : {GTK_RESPONSE_NO, GTK_RESPONSE_DELETE_EVENT}) {
    responder_.Script(answer);
    Click(w.SpeedButton2);
    EXPECT_EQ(CountText(), "5");
    EXPECT_EQ(ShownServices(), kFixtureServices);
    EXPECT_EQ(w.CommentsText(), "cuenta principal");
    // Nothing was deleted: the comments still follow the next focus.
    FocusRow(4);
    EXPECT_EQ(w.CommentsText(), "router del piso 2");
    FocusRow(0);
  }
  // The edit command asks for a selection the same way.
  SelectRows({});
  // The delete passes recorded boxes, so the list is cleared to let the edit command's box be the
  // only one counted.
  responder_.boxes.clear();
  Click(w.BitBtn2);
  ASSERT_EQ(responder_.boxes.size(), 1u);
  EXPECT_EQ(responder_.boxes[0].text, "Seleccione un item primero!");
}

// Only pressing the eye down asks a question. A NO leaves the toggle raised and the password
// column hidden; a YES shows the column.
TEST_F(MainCommandsTest, TheEyeRevealsThePasswordsOnlyAfterYes) {
  TForm2& w = OpenMainWindow();
  GtkToggleButton* eye = GTK_TOGGLE_BUTTON(w.SpeedButton9);
  responder_.Script(GTK_RESPONSE_NO);
  Click(w.SpeedButton9);
  ASSERT_EQ(responder_.boxes.size(), 1u);
  EXPECT_EQ(responder_.boxes[0].text, "Confirmas ver todos tus passwords ?");
  EXPECT_FALSE(gtk_toggle_button_get_active(eye));
  EXPECT_FALSE(ColumnShown(TForm2::kPasswordsColumn));

  responder_.Script(GTK_RESPONSE_YES);
  Click(w.SpeedButton9);
  EXPECT_TRUE(gtk_toggle_button_get_active(eye));
  EXPECT_TRUE(ColumnShown(TForm2::kPasswordsColumn));

  Click(w.SpeedButton9);  // up again, without a question
  // Still two boxes: raising the eye hides the passwords again without asking.
  EXPECT_EQ(responder_.boxes.size(), 2u);
  EXPECT_FALSE(gtk_toggle_button_get_active(eye));
  EXPECT_FALSE(ColumnShown(TForm2::kPasswordsColumn));
}

// MenuItem1 in the window menu and MenuItem15 in the list menu both toggle Panel3. MenuItem2 and
// MenuItem17 both toggle the created column. Whichever item of a pair is used, both must end up
// with the same check state.
TEST_F(MainCommandsTest, TheTwoItemsOfEachPairAreCheckedAlike) {
  TForm2& w = OpenMainWindow();
  for (GtkWidget* item : {w.MenuItem1, w.MenuItem15, w.MenuItem2, w.MenuItem17}) {
    EXPECT_FALSE(Checked(item));
  }
  Activate(w.MenuItem1);  // window menu: show
  EXPECT_TRUE(gtk_widget_get_visible(w.Panel3));
  EXPECT_TRUE(Checked(w.MenuItem1) && Checked(w.MenuItem15));
  // The extra event passes let the newly shown panel be laid out, since its allocation holds a
  // real height only after layout.
  DrainEvents(50);
  GtkAllocation panel;
  gtk_widget_get_allocation(w.Panel3, &panel);
  EXPECT_EQ(panel.height, 90);
  Activate(w.MenuItem15);  // list menu: hide
  EXPECT_FALSE(gtk_widget_get_visible(w.Panel3));
  EXPECT_FALSE(Checked(w.MenuItem1) || Checked(w.MenuItem15));

  // The close box hides the panel too, with its bevel down while pressed.
  Activate(w.MenuItem15);
  // Panel5's handlers are called directly with hand-built events. A left press must lower the
  // bevel before anything else happens.
  GdkEventButton press{};
  press.type = GDK_BUTTON_PRESS;
  press.button = 1;
  w.Panel5MouseDown(press);
  EXPECT_EQ(w.panel5_bevel(), TForm2::Bevel::kLowered);
  GdkEventButton release = press;
  release.type = GDK_BUTTON_RELEASE;
  // The release is a copy of the press with its type changed and a position inside the panel. It
  // raises the bevel again, hides Panel3 and unchecks both items of the pair.
  release.x = release.y = 5;
  w.Panel5MouseUp(release);
  EXPECT_EQ(w.panel5_bevel(), TForm2::Bevel::kRaised);
  EXPECT_FALSE(gtk_widget_get_visible(w.Panel3));
  EXPECT_FALSE(Checked(w.MenuItem1) || Checked(w.MenuItem15));
  Activate(w.MenuItem1);
  EXPECT_TRUE(gtk_widget_get_visible(w.Panel3));

  Activate(w.MenuItem17);
  EXPECT_TRUE(ColumnShown(TForm2::kCreatedColumn));
  EXPECT_TRUE(Checked(w.MenuItem2) && Checked(w.MenuItem17));
  Activate(w.MenuItem2);
  EXPECT_FALSE(ColumnShown(TForm2::kCreatedColumn));
  EXPECT_FALSE(Checked(w.MenuItem2) || Checked(w.MenuItem17));
}

// Facebook is selected before the filter hides it. Select all adds only the three rows shown and
// keeps Facebook, so the entries report four while the view's own selection counts three. Select
// none then clears every row, hidden ones included.
TEST_F(MainCommandsTest, SelectAllTakesTheShownRowsAndSelectNoneEveryRow) {
  TForm2& w = OpenMainWindow();
  w.entries().SetSelected(1, true);  // Facebook, soon hidden
  FilterServicesWithI();
  Activate(w.MenuItem11);
  EXPECT_EQ(SelectedServices(), (Rows{"Gmail", "Facebook", "www.misitio.pe", "Wifi"}));
  GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(w.VST));
  EXPECT_EQ(gtk_tree_selection_count_selected_rows(selection), 3);
  Activate(w.MenuItem12);
  EXPECT_TRUE(SelectedServices().empty());
  EXPECT_EQ(gtk_tree_selection_count_selected_rows(selection), 0);
}

// Points are in the view's bin window. With the 30-pixel rows this test assumes, y 45 falls inside
// the second row.
TEST_F(MainCommandsTest, ARightClickSelectsItsRowAndTheMenuOffersTheEntryCommands) {
  TForm2& w = OpenMainWindow();
  GdkWindow* rows = gtk_tree_view_get_bin_window(GTK_TREE_VIEW(w.VST));
  SendRightClick(w.VST, rows, 100, 30 + 15);  // second row
  DrainEvents();
  EXPECT_EQ(SelectedServices(), Rows{"Facebook"});
  // A right click on a row shows the entry commands and hides the panel and column items. A right
  // click below the rows does the reverse, hiding MenuItem4, while MenuItem5 is shown both times.
  EXPECT_TRUE(gtk_widget_get_visible(w.PopupMenu2));
  for (GtkWidget* item : {w.MenuItem4, w.MenuItem7, w.MenuItem8, w.MenuItem5}) {
    EXPECT_TRUE(gtk_widget_get_visible(item));
  }
  for (GtkWidget* item : {w.MenuItem14, w.MenuItem15, w.MenuItem17}) {
    EXPECT_FALSE(gtk_widget_get_visible(item));
  }
  // The menu is popped down so the next right click opens it afresh.
  gtk_menu_popdown(GTK_MENU(w.PopupMenu2));

  SendRightClick(w.VST, rows, 100, 30 * 10);  // below the rows
  DrainEvents();
  EXPECT_TRUE(SelectedServices().empty());
  for (GtkWidget* item : {w.MenuItem14, w.MenuItem15, w.MenuItem17, w.MenuItem5}) {
    EXPECT_TRUE(gtk_widget_get_visible(item));
  }
  EXPECT_FALSE(gtk_widget_get_visible(w.MenuItem4));
  gtk_menu_popdown(GTK_MENU(w.PopupMenu2));
}

// The picture and caption of a menu item, wherever the item keeps them.
GtkWidget* FindInside(GtkWidget* widget, GType type) {
  // Depth-first search through every child, internal ones included, since gtk_container_forall
  // also visits those. The first widget of `type` found wins, and nullptr means none was found.
  struct Search {
    GType type;
    GtkWidget* found = nullptr;
  } search{type};
  gtk_container_forall(
      GTK_CONTAINER(widget),
      [](GtkWidget* child, gpointer data) {
        auto* s = static_cast<Search*>(data);
        // forall goes on visiting the remaining siblings after a match; this return keeps a later
        // match from replacing the first one.
        if (s->found != nullptr) return;
        if (G_TYPE_CHECK_INSTANCE_TYPE(child, s->type)) {
          s->found = child;
        } else if (GTK_IS_CONTAINER(child)) {
          // A nested search may return nullptr, which leaves found empty so the next sibling is
          // still searched.
          s->found = FindInside(child, s->type);
        }
      },
      &search);
  return search.found;
}

// Returns the left edge of the item's picture or caption in its menu's coordinates, or -1 when the
// item has no such part.
int LeftInMenu(GtkWidget* item, GType part) {
  GtkWidget* widget = FindInside(item, part);
  if (widget == nullptr) return -1;
  gint x = -1, y = -1;
  // Translating into the item's parent rather than the item itself puts every item of one menu on
  // the same axis, so equal x values mean the parts line up.
  gtk_widget_translate_coordinates(widget, gtk_widget_get_parent(item), 0, 0, &x, &y);
  return x;
}

TEST_F(MainCommandsTest, PicturesAndCaptionsOfCheckItemsLineUpWithTheOthers) {
  TForm2& w = OpenMainWindow();
  Click(w.SpeedButton7);
  DrainEvents(20);
  ASSERT_TRUE(gtk_widget_get_visible(w.PopupMenu1));
  for (GType part : {GTK_TYPE_IMAGE, GTK_TYPE_LABEL}) {
    const int plain = LeftInMenu(w.MenuItem11, part);
    // Requiring a positive reference keeps two missing parts (-1 and -1) from passing as aligned.
    EXPECT_GT(plain, 0);
    for (GtkWidget* item : {w.MenuItem12, w.MenuItem1, w.MenuItem2, w.MenuItem16, w.MenuItem3}) {
      EXPECT_EQ(LeftInMenu(item, part), plain) << ui::AccessibleName(item);
    }
  }
  gtk_menu_popdown(GTK_MENU(w.PopupMenu1));

  SendRightClick(w.VST, gtk_tree_view_get_bin_window(GTK_TREE_VIEW(w.VST)), 100, 30 * 10);
  DrainEvents(20);
  ASSERT_TRUE(gtk_widget_get_visible(w.PopupMenu2));
  for (GType part : {GTK_TYPE_IMAGE, GTK_TYPE_LABEL}) {
    // The list menu is opened below the rows, where MenuItem14, MenuItem15, MenuItem17 and
    // MenuItem5 are all shown, and MenuItem14 serves as the reference.
    const int plain = LeftInMenu(w.MenuItem14, part);
    for (GtkWidget* item : {w.MenuItem15, w.MenuItem17, w.MenuItem5}) {
      EXPECT_EQ(LeftInMenu(item, part), plain) << ui::AccessibleName(item);
    }
  }
  gtk_menu_popdown(GTK_MENU(w.PopupMenu2));
}

TEST_F(MainCommandsTest, OpenWebGivesTheCatalogueAddressOrElseTheText) {
  TForm2& w = OpenMainWindow();
  // Row 3 is selected first, yet the command takes Gmail at row 0, so "first" means list order,
  // not the order of selection.
  SelectRows({3, 0});  // the first selected in list order is Gmail
  Activate(w.MenuItem7);
  // Only the catalogue's address: the name "Gmail" is no address of its own.
  EXPECT_EQ(opener_.opened, Rows{std::string(FindWebService("Gmail")->address)});

  opener_.opened.clear();
  SelectRows({2});  // a site the user typed
  Activate(w.MenuItem7);
  EXPECT_EQ(opener_.opened, Rows{"www.misitio.pe"});

  opener_.opened.clear();
  gtk_window_deiconify(w.gtk_window());
  SelectRows({4});
  Activate(w.MenuItem4);  // "Abrir WEB (Login)": Wifi has no address
  EXPECT_EQ(opener_.opened, Rows{"Wifi"});
  // The login command also shows the details window Form4, which is not modal, and hides the main
  // window. Closing Form4 brings the main window back.
  ASSERT_NE(FindWindow<TForm4>("Form4"), nullptr);
  EXPECT_TRUE(FindWindow<TForm4>("Form4")->Visible());
  EXPECT_FALSE(gtk_window_get_modal(FindWindow<TForm4>("Form4")->gtk_window()));
  EXPECT_FALSE(w.Visible());
  SendDeleteEvent(FindWindow<TForm4>("Form4")->window());
  EXPECT_TRUE(w.Visible());

  // Nothing selected: nothing opens.
  opener_.opened.clear();
  SelectRows({});
  Activate(w.MenuItem7);
  Activate(w.MenuItem4);
  EXPECT_TRUE(opener_.opened.empty());
  // With no selection both web commands do nothing and show no box, unlike delete and edit.
  EXPECT_TRUE(responder_.boxes.empty());
}

TEST_F(MainCommandsTest, AddressesReachTheBrowserAsUris) {
  const struct {
    const char* text;
    const char* uri;
  } cases[] = {
      {"https://www.paypal.com/pe/signin", "https://www.paypal.com/pe/signin"},
      {"Paypal", "http://Paypal"},
      {"www.misitio.pe", "http://www.misitio.pe"},
      {"-e", "http://-e"},  // never an option of the program started
      {"--new-window x", "http://--new-window x"},
      {"localhost:8080", "http://localhost:8080"},
      {"192.168.1.1", "http://192.168.1.1"},
      {"mailto:ana@x.pe", "mailto:ana@x.pe"},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::AddressForBrowser(c.text), c.uri) << c.text;
}

TEST_F(MainCommandsTest, TheBackupReplacesTheListAndClosingAsksAboutIt) {
  TForm2& w = OpenMainWindow();
  // The backup file is a byte copy of the fixture's vault, so opening it must bring back the five
  // rows.
  const std::string vault = ReadTestFile(VaultFile());
  WriteTestFile(BackupFile(), vault);
  // MenuItem11 selects every row shown, so the delete that follows empties the list.
  Activate(w.MenuItem11);
  responder_.Script(GTK_RESPONSE_YES);
  w.DeleteSelectedEntries();
  ASSERT_EQ(CountText(), "0");

  responder_.Script(GTK_RESPONSE_YES);
  Activate(w.MenuItem6);
  // The last box recorded is the question about opening the backup, answered with YES.
  EXPECT_EQ(responder_.boxes.back().text, ui::VaultQuestionText(VaultQuestion::kOpenBackup, ""));
  EXPECT_EQ(CountText(), "5");
  EXPECT_EQ(ShownServices(), kFixtureServices);
  EXPECT_EQ(SelectedServices(), Rows{"Paypal"});  // stored selected in the backup
  EXPECT_TRUE(w.store().opened_from_backup());

  responder_.Script(GTK_RESPONSE_NO);
  SendDeleteEvent(w.window());
  // Closing asks whether to use the backup. The answer NO still ends the application, and the
  // vault file is byte for byte what it was at the start.
  EXPECT_EQ(responder_.boxes.back().text, ui::VaultQuestionText(VaultQuestion::kUseBackup, ""));
  EXPECT_TRUE(ui::ApplicationTerminated());
  EXPECT_EQ(ReadTestFile(VaultFile()), vault);
}

// A box that, like a real one, runs the event loop while it is open: the
// list is drawn while the vault store is replacing its rows.
class DrawingResponder : public RecordingResponder {
 public:
  // Queues a redraw of the list and drains events before giving the scripted answer, so the list
  // is drawn while the rows are being replaced.
  ui::BoxReply Answer(const ui::BoxRecord& box) override {
    if (FindWindow<TForm2>("Form2") != nullptr)
      gtk_widget_queue_draw(FindWindow<TForm2>("Form2")->VST);
    DrainEvents(30);
    return RecordingResponder::Answer(box);
  }
};

TEST_F(MainCommandsTest, ABackupThatDoesNotReadIsReportedWhileTheListStaysDrawable) {
  TForm2& w = OpenMainWindow();
  DrawingResponder boxes;
  // This responder is used only for the backup command, and responder_ is restored before any
  // check.
  ui::SetBoxResponderForTesting(&boxes);
  WriteTestFile(BackupFile(), std::string(300, 'x'));  // decrypts to no vault stream
  FocusRow(4);
  boxes.Script(GTK_RESPONSE_YES);
  Activate(w.MenuItem6);
  ui::SetBoxResponderForTesting(&responder_);
  // The two boxes are the question about opening the backup and the report that it could not be
  // read.
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[1].kind, BoxKind::kErrorReport);
  EXPECT_FALSE(w.store().opened_from_backup());
  // The rows shown and the count still match the entries, so the failed open left the list
  // consistent.
  EXPECT_EQ(ShownServices().size(), w.entries().size());
  EXPECT_EQ(CountText(), std::to_string(w.entries().size()));
  EXPECT_EQ(kills_, 0);
}

TEST_F(MainCommandsTest, AnAddedRowIsScrolledIntoViewAndTheSelectionStays) {
  // A vault longer than the list shows, made with the program's own writer
  // (only the setting-up; what is checked is what the list shows).
  AddUser("ana", kFixturePassword);
  // Sixty rows are more than the view shows at once, so an appended row starts out of view.
  EntryList many;
  for (int i = 0; i < 60; ++i) {
    TData entry;
    entry.servicio = "sitio" + std::to_string(i) + ".pe";
    entry.password = "x";
    entry.imagen = 30;
    many.Append(std::move(entry));
  }
  const SecretBytes plain = WriteVaultStream(many);
  const SecretBytes sealed = EncryptVault(plain, kFixturePassword);
  WriteTestFile(VaultFile(),
                std::string_view(reinterpret_cast<const char*>(sealed.data()), sealed.size()));
  // OpenMainWindow is not used here because the vault written above must be the one opened. The
  // window is therefore created, shown and activated by hand.
  CreateMainWindow(kFixturePassword);
  ShowAndWait(main_->window());
  // The name is qualified because MainCommandsTest's own Activate hides the base class's overload.
  MainWindowTest::Activate(main_->window());
  TForm2& w = *main_;
  ASSERT_EQ(CountText(), "60");
  FocusRow(2);
  // RunSoon queues these steps so they fill in and submit the add dialog Form5 once it is open
  // inside the Click below.
  RunSoon([] {
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(FindWindow<TForm5>("Form5")->Check_otra_web),
                                 TRUE);
    gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm5>("Form5")->Edit_sitioweb), "www.nuevo.pe");
    gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm5>("Form5")->Edit_usuario), "nuevo");
    gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm5>("Form5")->Edit_pass), "clave nueva");
    gtk_button_clicked(GTK_BUTTON(FindWindow<TForm5>("Form5")->BT_AGREGAR_NUEVO_ITEM));
  });
  Click(w.NUEVO_ITEM);
  ASSERT_EQ(CountText(), "61");
  // Returns the index of the last row in the view's visible range, or -1 when there is none. Both
  // paths are freed.
  auto last_shown = [&] {
    GtkTreePath* start = nullptr;
    GtkTreePath* end = nullptr;
    int last = -1;
    if (gtk_tree_view_get_visible_range(GTK_TREE_VIEW(w.VST), &start, &end)) {
      last = gtk_tree_path_get_indices(end)[0];
      gtk_tree_path_free(start);
      gtk_tree_path_free(end);
    }
    return last;
  };
  // Scrolling may happen only after layout, so the test waits. Index 60 is the added 61st row.
  EXPECT_TRUE(WaitUntil([&] { return last_shown() == 60; })) << last_shown();
  // Adding does not move the selection or the cursor away from row 2.
  EXPECT_EQ(SelectedServices(), Rows{"sitio2.pe"});
  GtkTreePath* cursor = nullptr;
  gtk_tree_view_get_cursor(GTK_TREE_VIEW(w.VST), &cursor, nullptr);
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(gtk_tree_path_get_indices(cursor)[0], 2);
  gtk_tree_path_free(cursor);
}

TEST_F(MainCommandsTest, AnAddedRowShowsWhateverTheFilterAndAnEditRedrawsItsRow) {
  TForm2& w = OpenMainWindow();
  TypeFilter("gmail");
  RunSoon([] {
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(FindWindow<TForm5>("Form5")->Check_otra_web),
                                 TRUE);
    gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm5>("Form5")->Edit_sitioweb), "www.nuevo.pe");
    gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm5>("Form5")->Edit_usuario), "nuevo");
    gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm5>("Form5")->Edit_pass), "clave nueva");
    gtk_button_clicked(GTK_BUTTON(FindWindow<TForm5>("Form5")->BT_AGREGAR_NUEVO_ITEM));
  });
  Click(w.NUEVO_ITEM);
  EXPECT_EQ(CountText(), "6");
  EXPECT_EQ(ShownServices(), (Rows{"Gmail", "www.nuevo.pe"}));

  // Row 5 is the entry just added. The edit changes its user and its notes.
  SelectRows({5});
  RunSoon([] {
    gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm6>("Form6")->Edit_USUARIO_EDITAR), "cambiado");
    gtk_text_buffer_set_text(
        gtk_text_view_get_buffer(GTK_TEXT_VIEW(FindWindow<TForm6>("Form6")->Memo_NOTAS_EDITAR)),
        "nota nueva", -1);
    gtk_button_clicked(GTK_BUTTON(FindWindow<TForm6>("Form6")->BT_ACTUALIZAR_DATOS));
  });
  Click(w.BitBtn2);
  EXPECT_EQ(w.entries().entry(5).usuario, "cambiado");
  // The comments panel shows the new note as soon as the edit returns, and the keyboard focus is
  // back on the list.
  EXPECT_EQ(w.CommentsText(), "nota nueva");
  EXPECT_EQ(CountText(), "6");
  EXPECT_EQ(gtk_window_get_focus(w.gtk_window()), w.VST);
}

// Returns the last visible toplevel whose widget name equals `name`, or nullptr. The list from
// gtk_window_list_toplevels is freed, but not its windows.
GtkWidget* ShownWindowNamed(const std::string& name) {
  GtkWidget* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w != nullptr; w = w->next) {
    auto* widget = GTK_WIDGET(w->data);
    if (gtk_widget_get_visible(widget) && name == gtk_widget_get_name(widget)) found = widget;
  }
  g_list_free(windows);
  return found;
}

// Each check runs from RunSoon while its window is open, and then closes that window so the menu
// command can return. Afterwards the count is unchanged and no box was shown.
TEST_F(MainCommandsTest, OptionsAndAboutOpenModallyAboveTheMainWindowAndLeaveTheListAlone) {
  TForm2& w = OpenMainWindow();
  bool options_seen = false;
  RunSoon([&] {
    ASSERT_NE(FindWindow<TForm7>("Form7"), nullptr);
    options_seen =
        gtk_widget_get_visible(FindWindow<TForm7>("Form7")->window()) &&
        gtk_window_get_modal(FindWindow<TForm7>("Form7")->gtk_window()) &&
        gtk_window_get_transient_for(FindWindow<TForm7>("Form7")->gtk_window()) == w.gtk_window();
    gtk_button_clicked(GTK_BUTTON(FindWindow<TForm7>("Form7")->BitBtn3));  // CERRAR
  });
  Activate(w.MenuItem16);
  EXPECT_TRUE(options_seen);

  bool about_seen = false;
  RunSoon([&] {
    GtkWidget* about = ShownWindowNamed("AboutWindow");
    ASSERT_NE(about, nullptr);
    about_seen = gtk_window_get_modal(GTK_WINDOW(about)) &&
                 gtk_window_get_transient_for(GTK_WINDOW(about)) == w.gtk_window();
    SendDeleteEvent(about);
  });
  Activate(w.MenuItem10);
  EXPECT_TRUE(about_seen);
  EXPECT_EQ(CountText(), "5");
  EXPECT_TRUE(responder_.boxes.empty());
}

}  // namespace
}  // namespace pivra::test
