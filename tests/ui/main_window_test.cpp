// The main window: layout, the first-activation load, the filter, the count,
// the comments panel that follows the focus, and the vault stored at close.
#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <cerrno>

#include "common/file_io.h"
#include "main_window_fixture.h"
#include "ui/app/app_state.h"
#include "ui/app/application.h"
#include "ui/kit/service_icons.h"
#include "ui/kit/vault_prompts.h"
#include "vault/vault_store.h"

namespace pivra::test {
namespace {

using ui::BoxKind;

// A rectangle with defaulted equality, so EXPECT_EQ compares all four fields and prints a failing
// box.
struct Box {
  int x, y, width, height;
  bool operator==(const Box&) const = default;
};

Box WindowBox(GtkWidget* widget) {
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  return {a.x, a.y, a.width, a.height};
}

// GdkColor channels are 16 bits wide, and shifting by 8 keeps their high byte to compare with
// 0xRRGGBB. For 0x0071E1, red must be 0x00, green 0x71 and blue 0xE1.
bool SameColour(const GdkColor& colour, unsigned rgb) {
  return colour.red >> 8 == ((rgb >> 16) & 0xFF) && colour.green >> 8 == ((rgb >> 8) & 0xFF) &&
         colour.blue >> 8 == (rgb & 0xFF);
}

// Pango sizes are scaled by PANGO_SCALE, and the integer division keeps only the whole part.
int FontPixels(GtkWidget* widget) {
  return pango_font_description_get_size(gtk_widget_get_style(widget)->font_desc) / PANGO_SCALE;
}

TEST_F(MainWindowTest, LayoutAtTheStartAndAfterGrowing) {
  TForm2& w = OpenMainWindow();
  EXPECT_EQ(WindowBox(w.window()), (Box{0, 0, 850, 497}));
  // Where the desktop's font needs a wider filter choice than drawn, the
  // controls after it on the bar move right by as much (see the next test).
  const int wider = WindowBox(w.ComboBox1).width - 97;
  EXPECT_GE(wider, 0);
  // 586 is where the count box ends (x 522 plus width 64), and 695 is where SpeedButton2 starts.
  EXPECT_LE(586 + wider, 695 - 8);  // the count box stays clear of the shredder
  const struct {
    GtkWidget* control;
    Box box;
    // Controls marked true shift right by however much the window grows. The others keep their x.
    bool right;  // moves with the right edge
  } controls[] = {
      {w.Panel2, {8, 8, 834, 436}, false},
      {w.NUEVO_ITEM, {8, 452, 136, 36}, false},
      {w.BitBtn2, {145, 452, 43, 36}, false},
      {w.ComboBox1, {218, 453, 97 + wider, 33}, true},
      {w.ed_filter, {320 + wider, 456, 156, 33}, true},
      {w.BitBtn1, {478 + wider, 452, 40, 36}, true},
      {w.StaticText1, {522 + wider, 453, 64, 33}, true},
      {w.SpeedButton2, {695, 452, 49, 36}, true},
      {w.SpeedButton7, {746, 452, 47, 36}, true},
      {w.SpeedButton9, {795, 452, 47, 36}, true},
  };
  for (const auto& c : controls) {
    EXPECT_EQ(WindowBox(c.control), c.box) << gtk_widget_get_name(c.control);
  }

  // Grows the window by 150 × 103 (from 850 × 497). Panel2 grows by both amounts: 834 + 150 = 984
  // and 436 + 103 = 539.
  gtk_window_resize(w.gtk_window(), 1000, 600);
  ASSERT_TRUE(WaitUntil([&] { return WindowBox(w.window()).width == 1000; }));
  DrainEvents(50);
  EXPECT_EQ(WindowBox(w.Panel2), (Box{8, 8, 984, 539}));
  for (const auto& c : controls) {
    if (c.control == w.Panel2) continue;
    // Every bar control drops by 103, and only the right-anchored ones also move 150. NUEVO_ITEM
    // at x 8 therefore stays at x 8, and SpeedButton9 goes from 795 to 945.
    const Box moved{c.box.x + (c.right ? 150 : 0), c.box.y + 103, c.box.width, c.box.height};
    EXPECT_EQ(WindowBox(c.control), moved) << gtk_widget_get_name(c.control);
  }
}

TEST_F(MainWindowTest, EveryFilterChoiceReadsWholeAndTheBarWidensNoMoreThanNeeded) {
  TForm2& w = OpenMainWindow();
  GtkCellView* shown = GTK_CELL_VIEW(gtk_bin_get_child(GTK_BIN(w.ComboBox1)));
  const int room = WindowBox(GTK_WIDGET(shown)).width;
  int widest = 0;
  // Each of the 7 filter choices, measured as the combo's cell view would draw it, must fit the
  // width that view was given.
  for (int item = 0; item < 7; ++item) {
    GtkTreePath* path = gtk_tree_path_new_from_indices(item, -1);
    GtkRequisition needed{};
    gtk_cell_view_get_size_of_row(shown, path, &needed);
    gtk_tree_path_free(path);
    EXPECT_LE(needed.width, room) << "item " << item;
    widest = std::max(widest, needed.width);
  }
  // Grown only where the drawn width would cut an item.
  if (WindowBox(w.ComboBox1).width > 97) {
    // When the combo grew past its drawn 97 pixels, the room may exceed the widest item by at most
    // 2 pixels. For example, a widest item of 110 allows a room of at most 112.
    EXPECT_LE(room, widest + 2);
  }
}

TEST_F(MainWindowTest, ListColumnsHeaderRowsAndControlsAsDrawn) {
  TForm2& w = OpenMainWindow();
  const struct {
    const char* caption;
    int width;
    bool shown;
  } columns[] = {{"", 30, true},
                 {"SERVICIO WEB", 228, true},
                 {"USUARIO", 150, true},
                 {"EMAIL", 220, true},
                 {"PASSWORDS", 200, false},
                 {"CREADO", 100, false},
                 {"COMENTARIOS", 50, false},
                 {"PREGUNTA SECRETA", 300, false},
                 {"RESPUESTA SECRETA", 300, false}};
  // One table entry per column, in view order: caption, fixed width, starting visibility and
  // header style.
  for (int k = 0; k < TForm2::kColumnCount; ++k) {
    GtkTreeViewColumn* column = w.VST_columns[static_cast<std::size_t>(k)];
    GtkWidget* header = gtk_tree_view_column_get_widget(column);
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(header)), columns[k].caption);
    EXPECT_EQ(gtk_tree_view_column_get_fixed_width(column), columns[k].width) << k;
    EXPECT_EQ(gtk_tree_view_column_get_visible(column) != 0, columns[k].shown) << k;
    EXPECT_TRUE(gtk_tree_view_column_get_resizable(column));
    EXPECT_TRUE(gtk_tree_view_column_get_reorderable(column));
    // -1 means GTK's built-in column sorting is set on no column, so header clicks sort only
    // through the window's own handling.
    EXPECT_EQ(gtk_tree_view_column_get_sort_column_id(column), -1);
    EXPECT_TRUE(SameColour(gtk_widget_get_style(header)->fg[GTK_STATE_NORMAL], 0x0071E1));
    EXPECT_EQ(pango_font_description_get_weight(gtk_widget_get_style(header)->font_desc),
              PANGO_WEIGHT_BOLD);
  }
  GtkTreeView* list = GTK_TREE_VIEW(w.VST);
  gint header_height = 0;
  // The bin window's y offset within the tree view equals the header's height.
  gdk_window_get_position(gtk_tree_view_get_bin_window(list), nullptr, &header_height);
  EXPECT_EQ(header_height, 25);
  GdkRectangle row;
  GtkTreePath* first = gtk_tree_path_new_first();
  gtk_tree_view_get_background_area(list, first, nullptr, &row);
  gtk_tree_path_free(first);
  EXPECT_EQ(row.height, 30);
  EXPECT_EQ(FontPixels(w.VST), 13);
  EXPECT_TRUE(gtk_tree_view_get_fixed_height_mode(list));
  EXPECT_EQ(gtk_tree_selection_get_mode(gtk_tree_view_get_selection(list)), GTK_SELECTION_MULTIPLE);
  const GtkStyle* style = gtk_widget_get_style(w.VST);
  // In GTK 2, base[ACTIVE] paints selected rows while the list is unfocused. Making it equal to
  // base[SELECTED] keeps the selection looking the same either way.
  EXPECT_TRUE(gdk_color_equal(&style->base[GTK_STATE_ACTIVE], &style->base[GTK_STATE_SELECTED]));

  EXPECT_FALSE(gtk_widget_get_visible(w.Panel3));
  EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(w.ComboBox1)), 0);
  EXPECT_EQ(FontPixels(w.ed_filter), 19);
  EXPECT_EQ(FontPixels(w.StaticText1_label), 19);
  EXPECT_TRUE(
      SameColour(gtk_widget_get_style(w.StaticText1_label)->fg[GTK_STATE_NORMAL], 0x008000));
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(w.ed_filter)), "");  // the placeholder is only drawn
  EXPECT_EQ(gtk_window_get_focus(w.gtk_window()), w.NUEVO_ITEM);
  EXPECT_FALSE(gtk_widget_get_can_focus(w.SpeedButton9));

  for (const char* name :
       {"Nuevo", "Editar", "Filtrar por", "Buscar", "Limpiar filtro", "Cantidad de entradas",
        "Eliminar", "Menú", "Ver contraseñas", "Entradas", "Comentarios", "Cerrar comentarios"}) {
    EXPECT_NE(FindByAccessibleName(w.window(), name), nullptr) << name;
  }
}

TEST_F(MainWindowTest, TabVisitsTheControlsInTheirOrder) {
  TForm2& w = OpenMainWindow();
  // Gives focus to `from`, delivers one key press straight to the toplevel as the desktop would,
  // and returns whatever holds the focus afterwards.
  auto focused_after_tab = [&](GtkWidget* from, guint key) {
    gtk_widget_grab_focus(from);
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(w.window())));
    event->key.send_event = TRUE;
    event->key.keyval = key;
    gtk_widget_event(w.window(), event);
    gdk_event_free(event);
    DrainEvents();
    return gtk_window_get_focus(w.gtk_window());
  };
  // The combo box may hand the focus to an inner child, so a descendant counts as the combo
  // itself.
  auto is_or_inside = [](GtkWidget* focus, GtkWidget* control) {
    return focus == control || gtk_widget_is_ancestor(focus, control);
  };
  EXPECT_TRUE(is_or_inside(focused_after_tab(w.ed_filter, GDK_KEY_Tab), w.ComboBox1));
  EXPECT_EQ(focused_after_tab(w.BitBtn1, GDK_KEY_Tab), w.BitBtn2);
  // The hidden comments memo is skipped. Once MenuItem1 shows it, the memo sits between BitBtn2
  // and the list.
  EXPECT_EQ(focused_after_tab(w.BitBtn2, GDK_KEY_Tab), w.VST);  // comments hidden
  EXPECT_EQ(focused_after_tab(w.VST, GDK_KEY_Tab), w.NUEVO_ITEM);
  EXPECT_EQ(focused_after_tab(w.NUEVO_ITEM, GDK_KEY_Tab), w.ed_filter);
  EXPECT_EQ(focused_after_tab(w.ed_filter, GDK_KEY_ISO_Left_Tab), w.NUEVO_ITEM);
  gtk_menu_item_activate(GTK_MENU_ITEM(w.MenuItem1));  // show the comments
  EXPECT_EQ(focused_after_tab(w.BitBtn2, GDK_KEY_Tab), w.Memo_comentarios);
}

TEST_F(MainWindowTest, TheFirstActivationLoadsTheVaultOnce) {
  TForm2& w = OpenMainWindow();
  // No message box was raised while the fixture vault loaded.
  EXPECT_TRUE(responder_.boxes.empty());
  EXPECT_EQ(CountText(), "5");
  // Row 3 was stored hidden and selected: now shown, and nothing is selected.
  EXPECT_EQ(ShownServices(), kFixtureServices);
  EXPECT_TRUE(SelectedServices().empty());
  // After a successful load, the store no longer treats the next activation as the first.
  EXPECT_FALSE(w.store().first_activation());
  EXPECT_EQ(w.store().emails_file(), ConfigFolder() + "/emails.txt");

  // Another activation does not read the vault again.
  w.entries().Clear();
  // The list was cleared just before, so a size still at 0 after a new activation shows the vault
  // was not read again.
  Deactivate(w.window());
  Activate(w.window());
  EXPECT_EQ(w.entries().size(), 0u);
}

TEST_F(MainWindowTest, AUserWithoutAVaultStartsEmptyAndStoresTheEmptyVault) {
  OpenMainWindow(kFixturePassword, /*with_vault=*/false);
  EXPECT_EQ(CountText(), "0");
  TypeFilter("a");  // nothing to filter
  EXPECT_TRUE(ShownServices().empty());
  // Closing a window whose list was never filled still writes a vault, one with no rows, but
  // creates no backup.
  SendDeleteEvent(main_->window());
  EXPECT_TRUE(ui::ApplicationTerminated());
  EXPECT_TRUE(ServicesInVault(VaultFile(), kFixturePassword).empty());
  EXPECT_FALSE(fileio::Exists(BackupFile()));
}

TEST_F(MainWindowTest, TheFilterSearchesTheChosenFieldsWithoutCaseForAsciiLetters) {
  TForm2& w = OpenMainWindow();
  const struct {
    int choice;
    const char* text;
    std::vector<std::string> shown;
  } cases[] = {
      // "Todo": six fields; Wifi's only "a" is in its secret question.
      {0, "a", {"Gmail", "Facebook", "www.misitio.pe", "Paypal"}},
      {0, "A", {"Gmail", "Facebook", "www.misitio.pe", "Paypal"}},
      {0, "marzo", {"www.misitio.pe"}},  // a later line of the comments
      {0, "zzz", {}},
      {1, "PAY", {"Paypal"}},
      {1, "ana", {}},  // no servicio holds it
      {2, "ana", {"Gmail", "Paypal"}},
      {3, "HOTMAIL.COM", {"Facebook"}},
      {4, "pw", {"Facebook"}},  // passwords are searched while their column is hidden
      {5, "2024", {"Facebook", "www.misitio.pe", "Wifi"}},
      {6, "\xc3\xa1rbol", {"Paypal"}},  // "árbol": exact bytes
      {6, "\xc3\x81RBOL", {}},          // "ÁRBOL": accented capitals stay as they are
      {6, "ARBOL", {}},
  };
  for (const auto& c : cases) {
    gtk_combo_box_set_active(GTK_COMBO_BOX(w.ComboBox1), c.choice);
    DrainEvents();
    TypeFilter(c.text);
    EXPECT_EQ(ShownServices(), c.shown) << c.choice << " " << c.text;
    // The count reports stored entries, not shown rows, so it stays at 5 for every filter.
    EXPECT_EQ(CountText(), "5");
  }
  // An empty filter shows every row again, in stored order.
  TypeFilter("");
  EXPECT_EQ(ShownServices(), kFixtureServices);
}

TEST_F(MainWindowTest, ChangingTheChoiceOrTheBroomEmptiesTheFilter) {
  TForm2& w = OpenMainWindow();
  TypeFilter("gmail");
  EXPECT_EQ(ShownServices(), std::vector<std::string>{"Gmail"});
  gtk_combo_box_set_active(GTK_COMBO_BOX(w.ComboBox1), 2);
  DrainEvents();
  // Picking another field clears the typed text, shows every row and puts the focus back in the
  // filter box.
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(w.ed_filter)), "");
  EXPECT_EQ(ShownServices(), kFixtureServices);
  EXPECT_EQ(gtk_window_get_focus(w.gtk_window()), w.ed_filter);

  TypeFilter("admin");  // now "Usuario"
  EXPECT_EQ(ShownServices(), std::vector<std::string>{"www.misitio.pe"});
  // BitBtn1, the broom, empties the filter in the same way.
  gtk_button_clicked(GTK_BUTTON(w.BitBtn1));
  DrainEvents();
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(w.ed_filter)), "");
  EXPECT_EQ(ShownServices(), kFixtureServices);
}

TEST_F(MainWindowTest, AHiddenSelectedRowStaysSelected) {
  OpenMainWindow();
  // Selects Gmail and Paypal by stored index, before any filter hides one of them.
  SelectRows({0, 3});
  TypeFilter("gmail");
  EXPECT_EQ(ShownServices(), std::vector<std::string>{"Gmail"});
  EXPECT_EQ(SelectedServices(), (std::vector<std::string>{"Gmail", "Paypal"}));
  TypeFilter("");
  EXPECT_EQ(SelectedServices(), (std::vector<std::string>{"Gmail", "Paypal"}));
  GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(main_->VST));
  // Once the filter is cleared, the view's own selection holds both rows again, rebuilt from the
  // stored flags.
  EXPECT_EQ(gtk_tree_selection_count_selected_rows(selection), 2);
}

TEST_F(MainWindowTest, CommentsFollowTheFocusedRowAndSkipOnceAfterADelete) {
  TForm2& w = OpenMainWindow();
  FocusRow(2);
  EXPECT_EQ(w.CommentsText(), "hosting\nrenovar en marzo\ncontacto soporte");
  FocusRow(0);
  EXPECT_EQ(w.CommentsText(), "cuenta principal");
  // Focus on no row while rows are selected leaves the text.
  w.VSTFocusChanged(std::nullopt);
  EXPECT_EQ(w.CommentsText(), "cuenta principal");

  // Delete Facebook: the panel empties, the next focus change that has a
  // selection only re-arms, the one after fills.
  FocusRow(1);
  // Scripts the answer YES to the confirmation that SpeedButton2 raises before deleting the
  // focused Facebook row.
  responder_.Script(GTK_RESPONSE_YES);
  gtk_button_clicked(GTK_BUTTON(w.SpeedButton2));
  DrainEvents();
  EXPECT_EQ(w.CommentsText(), "");
  EXPECT_EQ(CountText(), "4");
  FocusRow(3);  // Wifi
  EXPECT_EQ(w.CommentsText(), "");
  FocusRow(0);  // and the next focus fills them again
  EXPECT_EQ(w.CommentsText(), "cuenta principal");
  // Focusing the row that already has the focus leaves its text as it is.
  FocusRow(0);
  EXPECT_EQ(w.CommentsText(), "cuenta principal");

  // Entering the list shows the focused row's comments again.
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(w.Memo_comentarios)), "otro", -1);
  gtk_widget_grab_focus(w.NUEVO_ITEM);
  gtk_widget_grab_focus(w.VST);
  DrainEvents();
  EXPECT_EQ(w.CommentsText(), "cuenta principal");
}

TEST_F(MainWindowTest, ServiceIconsAre24PixelsWithAlphaAndAStrayIndexDrawsNone) {
  for (int k = 0; k < ui::kServiceIconCount; ++k) {
    GdkPixbuf* icon = ui::ServiceIcon(k);
    ASSERT_NE(icon, nullptr) << k;
    EXPECT_EQ(gdk_pixbuf_get_width(icon), 24);
    EXPECT_EQ(gdk_pixbuf_get_height(icon), 24);
    EXPECT_TRUE(gdk_pixbuf_get_has_alpha(icon));
  }
  // Indices outside the icon set, below zero or at 31, return null rather than a picture.
  EXPECT_EQ(ui::ServiceIcon(-1), nullptr);
  EXPECT_EQ(ui::ServiceIcon(31), nullptr);

  // A damaged vault's row with icon 99 (and bytes that are not UTF-8) is drawn
  // without an icon.
  TForm2& w = OpenMainWindow();
  TData stray;
  stray.servicio = "sitio \xff";
  stray.imagen = 99;
  // Without a sort, the appended row is shown last, and its servicio comes back with its bytes
  // unchanged.
  w.entries().Append(stray);  // the view follows the list
  gtk_widget_queue_draw(w.VST);
  DrainEvents(50);
  EXPECT_EQ(ShownServices().back(), "sitio \xff");
}

TEST_F(MainWindowTest, ClosingStoresTheVaultAndItsBackup) {
  OpenMainWindow();
  // Selection and filter are set before closing, so the check below shows that neither changes
  // what is stored.
  SelectRows({1});
  TypeFilter("gmail");  // hidden rows are stored like the others
  SendDeleteEvent(main_->window());
  EXPECT_TRUE(responder_.boxes.empty());
  EXPECT_TRUE(ui::ApplicationTerminated());
  EXPECT_FALSE(main_->Visible());
  EXPECT_EQ(ServicesInVault(VaultFile(), kFixturePassword), kFixtureServices);
  // The backup is a byte-for-byte copy of the vault just written, and no file named vst.dat is
  // left beside it.
  EXPECT_EQ(ReadTestFile(BackupFile()), ReadTestFile(VaultFile()));
  EXPECT_FALSE(fileio::Exists(UserFolder("ana") + "/vst.dat"));
}

// The vault is stored, then its backup copy fails: the window says so for
// what it is, and closes as after any store.
TEST_F(MainWindowTest, ABackupCopyThatFailsAfterTheStoreIsToldAndTheWindowCloses) {
  OpenMainWindow();
  const std::string backup = "the last backup";
  WriteTestFile(BackupFile(), backup);
  // Only writes whose target is the backup path fail, with ENOSPC. The vault write itself goes
  // through.
  fileio::SetWriteFaultHookForTesting([](const std::string& target, std::size_t) {
    return target.ends_with("/bak/vst.datc") ? ENOSPC : 0;
  });
  SendDeleteEvent(main_->window());
  // The hook is removed right after the close, so later writes in the test run normally.
  fileio::SetWriteFaultHookForTesting(nullptr);
  // Exactly one message box, of kind kMessage: the partial failure is reported as a notice, not as
  // an error report.
  ASSERT_EQ(responder_.boxes.size(), 1u);
  EXPECT_EQ(responder_.boxes[0].kind, BoxKind::kMessage);
  EXPECT_EQ(responder_.boxes[0].text,
            std::string("la lista se guardó, pero la copia de respaldo no se actualizó: ") +
                fileio::FileError(ENOSPC, AppPaths().backup_vault_file("ana")).what());
  EXPECT_TRUE(ui::ApplicationTerminated());
  EXPECT_EQ(ServicesInVault(VaultFile(), kFixturePassword), kFixtureServices);
  // The failed copy left the earlier backup file as it was.
  EXPECT_EQ(ReadTestFile(BackupFile()), backup);
}

TEST_F(MainWindowTest, AnEmptiedListKeepsTheLastBackup) {
  TForm2& w = OpenMainWindow();
  const std::string backup = "the last backup";
  WriteTestFile(BackupFile(), backup);
  // MenuItem11 selects every row, and the scripted YES confirms the delete.
  gtk_menu_item_activate(GTK_MENU_ITEM(w.MenuItem11));  // select all
  responder_.Script(GTK_RESPONSE_YES);
  w.DeleteSelectedEntries();
  EXPECT_EQ(CountText(), "0");
  SendDeleteEvent(w.window());
  EXPECT_TRUE(ServicesInVault(VaultFile(), kFixturePassword).empty());
  // Storing an empty list does not replace the existing backup.
  EXPECT_EQ(ReadTestFile(BackupFile()), backup);
}

TEST_F(MainWindowTest, AVaultOfAnotherPasswordIsReportedAtEachActivationAndNeverOverwritten) {
  const std::string fixture = ReadTestFile(SourcePath("tests/fixtures/main_window_vault.datc"));
  // The fixture was encrypted with kFixturePassword, so a different typed password makes the
  // first-activation load fail.
  TForm2& w = OpenMainWindow("otra clave");
  ASSERT_EQ(responder_.boxes.size(), 1u);
  EXPECT_EQ(responder_.boxes[0].kind, BoxKind::kErrorReport);
  EXPECT_EQ(responder_.boxes[0].text,
            ui::ErrorReportText("Unable to load tree structure, the format is wrong."));
  // The load failed, so the store still treats the next activation as the first, and the count
  // stays blank.
  EXPECT_TRUE(w.store().first_activation());
  EXPECT_EQ(CountText(), "");

  Deactivate(w.window());
  Activate(w.window());
  // The next activation tries the load again and raises a second error report.
  EXPECT_EQ(responder_.boxes.size(), 2u);

  SendDeleteEvent(w.window());
  ASSERT_EQ(responder_.boxes.size(), 3u);
  EXPECT_EQ(responder_.boxes[2].kind, BoxKind::kMessage);
  // At close, the unread vault is left as it is, and the user is told so with a notice.
  EXPECT_EQ(responder_.boxes[2].text, ui::VaultNoticeText(VaultNotice::kVaultLeftAsIs, ""));
  EXPECT_TRUE(ui::ApplicationTerminated());
  // The file still holds exactly the fixture bytes, and kills_ stays 0.
  EXPECT_EQ(ReadTestFile(VaultFile()), fixture);
  EXPECT_EQ(kills_, 0);
}

TEST_F(MainWindowTest, AVaultThatCannotBeWrittenKeepsTheWindowOpen) {
  TForm2& w = OpenMainWindow();
  // Every write fails, including the vault itself.
  fileio::SetWriteFaultHookForTesting([](const std::string&, std::size_t) { return ENOSPC; });
  SendDeleteEvent(w.window());
  fileio::SetWriteFaultHookForTesting(nullptr);
  ASSERT_EQ(responder_.boxes.size(), 1u);
  EXPECT_EQ(responder_.boxes[0].kind, BoxKind::kErrorReport);
  EXPECT_EQ(responder_.boxes[0].text,
            ui::ErrorReportText("Unable to create file \"" + VaultFile() + "\""));
  // A failed store keeps the window open and the application running.
  EXPECT_TRUE(w.Visible());
  EXPECT_FALSE(ui::ApplicationTerminated());

  // The hook is gone by now, so this second close stores the vault and ends the application.
  SendDeleteEvent(w.window());  // the user tries again
  EXPECT_TRUE(ui::ApplicationTerminated());
  EXPECT_EQ(ServicesInVault(VaultFile(), kFixturePassword), kFixtureServices);
}

}  // namespace
}  // namespace pivra::test
