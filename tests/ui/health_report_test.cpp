// "Informe de seguridad...": where it sits in the window menu, what it lists
// for tests/fixtures/audit_vault.datc (see tools/make_audit_vault.py), the
// groups of reused passwords, sorting by a header, the edit from a double
// click, the "No revisar" marks, counts of thousands, and the line shown when
// nothing is wrong.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "dialog_test_support.h"
#include "main_window_fixture.h"
#include "passwords/review_marks.h"
#include "ui/app/app_state.h"
#include "ui/dialogs/edit_entry_dialog.h"
#include "ui/dialogs/health_report_window.h"
#include "ui/kit/widgets.h"

namespace pivra::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;
using Texts = std::vector<std::string>;
using ui::BoxKind;

// Problem text for an entry whose date is more than two years before the day fixed in SetUp; the
// expected rows append it after other problems, as in "débil, " + kOld.
const char* const kOld = "antigua (más de 2 años)";
// Group label shown when the cursor row's password is not shared with any other entry, as for
// Hotmail in the group test.
const char* const kNoGroup =
    "Las entradas que comparten una contraseña llevan el mismo número en la columna GRUPO.";

// The model's columns the tests read (the window's own numbering).
constexpr int kServiceColumn = 1;
// Model column with the group number; a row whose password is shared by no other entry has an
// empty string here.
constexpr int kGroupColumn = 4;
// The only boolean model column, so ListColumn reads it with a gboolean out-parameter instead of a
// string.
constexpr int kMarkedColumn = 5;

// One column of every listed row, as text ("1"/"0" for the check column).
Texts ListColumn(THealthReport* report, int column) {
  Texts out;
  GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(report->list));
  GtkTreeIter iter;
  for (gboolean ok = gtk_tree_model_get_iter_first(model, &iter); ok;
       ok = gtk_tree_model_iter_next(model, &iter)) {
    // The check column must be read into a gboolean and is turned into "1" or "0", so every column
    // comes back as Texts and compares the same way.
    if (column == kMarkedColumn) {
      gboolean marked = FALSE;
      gtk_tree_model_get(model, &iter, column, &marked, -1);
      out.emplace_back(marked ? "1" : "0");
      continue;
    }
    // gtk_tree_model_get hands back a newly allocated copy of a string column; it is copied into
    // the vector and then released with g_free.
    gchar* text = nullptr;
    gtk_tree_model_get(model, &iter, column, &text, -1);
    out.emplace_back(text);
    g_free(text);
  }
  return out;
}

// What a click on the check of the listed row `row` does.
void ToggleMarkAt(THealthReport* report, int row) {
  // View column 4 holds the check cell; gtk_cell_layout_get_cells returns a new list that the
  // caller frees after use.
  GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(report->list_columns[4]));
  // The toggled signal takes the row as a tree path string; for the third listed row this is "2".
  const std::string path = std::to_string(row);
  // Emitting toggled on the first cell runs the window's handler as a click on the check would,
  // with no pointer events involved.
  g_signal_emit_by_name(cells->data, "toggled", path.c_str());
  g_list_free(cells);
}

std::string Text(GtkWidget* label) {
  return gtk_label_get_text(GTK_LABEL(label));
}

// Every text the report shows: its labels and accessible names (the
// chart's description included), and the list's cells.
void CollectTexts(GtkWidget* widget, Texts& out) {
  // Labels give their visible text; the accessible name and description below also catch texts
  // that no label shows, such as the chart's counts.
  if (GTK_IS_LABEL(widget)) out.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
  AtkObject* accessible = gtk_widget_get_accessible(widget);
  if (const char* name = atk_object_get_name(accessible)) out.emplace_back(name);
  if (const char* description = atk_object_get_description(accessible)) {
    out.emplace_back(description);
  }
  if (GTK_IS_CONTAINER(widget)) {
    // gtk_container_get_children returns a new list of borrowed widgets, so only the list is freed
    // after the recursion.
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* child = children; child != nullptr; child = child->next) {
      CollectTexts(GTK_WIDGET(child->data), out);
    }
    g_list_free(children);
  }
}

Texts AllTexts(THealthReport* report) {
  Texts out;
  CollectTexts(report->window(), out);
  // Model columns 1 to 4 are service, user, problems and group; the boolean column 5 holds no text
  // and is not read.
  for (const int column : {1, 2, 3, 4}) {
    for (std::string& cell : ListColumn(report, column)) out.push_back(std::move(cell));
  }
  return out;
}

std::string ButtonText(GtkWidget* button) {
  return gtk_button_get_label(GTK_BUTTON(button));
}

class HealthReportTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // Fixes "today" at 15 June 2025 (tm_mon counts from zero, tm_year from 1900), so which entries
    // count as old stays the same on every run.
    std::tm today{};
    today.tm_mday = 15;
    today.tm_mon = 5;
    today.tm_year = 2025 - 1900;
    SetTodayForTesting(today);
    // The user exists and the audit vault is copied into place before the main window is created,
    // so the window opens that vault with kFixturePassword.
    AddUser("ana", kFixturePassword);
    WriteTestFile(VaultFile(), ReadTestFile(SourcePath("tests/fixtures/audit_vault.datc")));
    CreateMainWindow(kFixturePassword);
    // Shown and activated first, because the report is checked to be transient for this window.
    ShowAndWait(main_->window());
    Activate(main_->window());
  }

  // Opens the report from the window menu and runs `act` inside it; closes
  // the report if `act` left it open.
  void InReport(std::function<void()> act) {
    // Queued before the menu item is activated: the report runs modally, so the checks must run
    // from inside its event loop.
    RunSoon([this, act = std::move(act)] {
      // The counts are final once every password is estimated: the progress bar goes.
      EXPECT_TRUE(WaitUntil([this] { return !gtk_widget_get_visible(Report()->progress); }));
      DrainEvents();  // the list is filled once the window has shown
      act();
      // Report() may return null, and act may already have closed the report; Cerrar is pressed
      // only when the report is still showing modally.
      if (THealthReport* report = Report(); report && report->ShowingModally()) {
        gtk_button_clicked(GTK_BUTTON(report->button_close));
      }
    });
    gtk_menu_item_activate(GTK_MENU_ITEM(main_->report_item));
    DrainEvents();
  }

  // The report the main window opened last.
  THealthReport* Report() const { return FindWindow<THealthReport>("HealthReport"); }

  // Service, user and problems of each listed row.
  Rows Listed() const {
    // Columns 1, 2 and 3 (service, user, problems) are read with one call; each string is copied
    // into the row and then freed.
    Rows rows;
    GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(Report()->list));
    GtkTreeIter iter;
    for (gboolean ok = gtk_tree_model_get_iter_first(model, &iter); ok;
         ok = gtk_tree_model_iter_next(model, &iter)) {
      gchar *service = nullptr, *user = nullptr, *problems = nullptr;
      gtk_tree_model_get(model, &iter, 1, &service, 2, &user, 3, &problems, -1);
      rows.push_back({service, user, problems});
      g_free(service);
      g_free(user);
      g_free(problems);
    }
    return rows;
  }

  // A double click on a listed row, with `act` run in the edit dialog it opens.
  void DoubleClick(int report_row, std::function<void()> act) const {
    // The edit dialog runs modally from the row activation, so act is queued first; if act left
    // Form6 open, Cancelar closes it, so a test that only types text leaves the entry unchanged.
    RunSoon([act = std::move(act)] {
      act();
      if (FindWindow<TForm6>("Form6") != nullptr)
        gtk_button_clicked(GTK_BUTTON(FindWindow<TForm6>("Form6")->BT_CANCELAR_EDITAR));
    });
    // The index counts rows as the view shows them now, so after a header sort, row 9 is the last
    // row in the sorted order.
    GtkTreePath* path = gtk_tree_path_new_from_indices(report_row, -1);
    // Emits row-activated as a double click would; no column is given.
    gtk_tree_view_row_activated(GTK_TREE_VIEW(Report()->list), path, nullptr);
    gtk_tree_path_free(path);
  }

  // The chart's accessible description carries the five counts as one sentence, which the tests
  // compare whole.
  std::string ChartDescription() const {
    return atk_object_get_description(gtk_widget_get_accessible(Report()->chart));
  }
};

// The Seguridad item must come directly before Acerca de in the popup menu, and the report item
// must be first in its submenu.
TEST_F(HealthReportTest, TheItemIsInTheSecuritySubmenuRightBeforeAcercaDe) {
  GList* items = gtk_container_get_children(GTK_CONTAINER(main_->PopupMenu1));
  // g_list_index returns -1 for a missing item, so security + 1 == about holds only when both are
  // present and adjacent (or when only Acerca de is first).
  const int security = g_list_index(items, main_->security_item);
  const int about = g_list_index(items, main_->MenuItem10);
  g_list_free(items);
  EXPECT_EQ(security + 1, about);
  EXPECT_STREQ(ui::AccessibleName(main_->security_item), "Seguridad");
  EXPECT_EQ(gtk_menu_item_get_submenu(GTK_MENU_ITEM(main_->security_item)), main_->security_menu);
  items = gtk_container_get_children(GTK_CONTAINER(main_->security_menu));
  EXPECT_EQ(g_list_index(items, main_->report_item), 0);
  g_list_free(items);
  EXPECT_STREQ(ui::AccessibleName(main_->report_item), "Informe de seguridad...");
}

// Ten of the eleven entries have a problem. The chart counts each kind against all 11 entries,
// listed or not; "Repetidas: 5" is the group of 2 plus the group of 3.
TEST_F(HealthReportTest, ListsEveryEntryWithAProblemInWords) {
  Rows listed;
  std::string chart, summary;
  bool modal = false, all_good_shown = true;
  GtkWindow* above = nullptr;
  InReport([&] {
    THealthReport* report = Report();
    ASSERT_NE(report, nullptr);
    EXPECT_STREQ(gtk_window_get_title(report->gtk_window()), "Informe de seguridad");
    modal = gtk_window_get_modal(report->gtk_window());
    above = gtk_window_get_transient_for(report->gtk_window());
    all_good_shown = gtk_widget_get_visible(report->label_all_good);
    listed = Listed();
    chart = ChartDescription();
    summary = gtk_label_get_text(GTK_LABEL(report->label_summary));
  });
  EXPECT_TRUE(modal);
  EXPECT_EQ(above, main_->gtk_window());
  EXPECT_FALSE(all_good_shown);
  EXPECT_EQ(listed, (Rows{
                        {"Facebook", "anita", "repetida en 2 entradas"},
                        {"Twitter", "anita_p", std::string("repetida en 2 entradas, ") + kOld},
                        {"Paypal", "ANA_P", "contraseña vacía, fecha ilegible"},
                        {"Hotmail", "ana", "débil"},
                        {"www.foro.es", "mariagonzalez", "débil"},
                        {"Wifi", "", kOld},
                        {"Amazon", "ana", "repetida en 3 entradas"},
                        {"Ebay", "ana", "repetida en 3 entradas"},
                        {"www.tienda.pe", "ana", "repetida en 3 entradas, fecha ilegible"},
                        {"Yahoo", "ana", std::string("débil, ") + kOld},
                    }));
  EXPECT_EQ(chart,
            "Vacías: 1 de 11. Débiles: 3 de 11. Repetidas: 5 de 11. Antiguas: 3 de 11. "
            "Fecha ilegible: 2 de 11.");
  EXPECT_EQ(summary, "Entradas revisadas: 11    Con algún problema: 10");
  // The report only read the list.
  EXPECT_EQ(main_->entries().size(), 11u);
}

// Two rows are selected in the main list first; while the edit dialog is open, only the
// double-clicked entry is selected.
TEST_F(HealthReportTest, DoubleClickEditsThatEntryAloneSelectedAndOkRefreshesTheReport) {
  SelectRows({0, 1});
  Rows before, after_cancel, after_ok;
  std::vector<std::string> selected_while_editing;
  std::string heading, chart;
  GtkWindow* edit_above = nullptr;
  GtkWindow* report_window = nullptr;
  InReport([&] {
    before = Listed();
    report_window = Report()->gtk_window();
    // Twitter: Cancel changes nothing.
    DoubleClick(1, [&] {
      gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm6>("Form6")->Edit_PASS_EDITAR), "otra-cosa");
    });
    after_cancel = Listed();
    // Facebook: its password was shared with Twitter, which then is only old.
    DoubleClick(0, [&] {
      heading = gtk_label_get_text(GTK_LABEL(FindWindow<TForm6>("Form6")->Label15));
      edit_above = gtk_window_get_transient_for(FindWindow<TForm6>("Form6")->gtk_window());
      selected_while_editing = SelectedServices();
      gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm6>("Form6")->Edit_PASS_EDITAR),
                         "Hj7$kq2!Lm9#Wz4@");
      gtk_button_clicked(GTK_BUTTON(FindWindow<TForm6>("Form6")->BT_ACTUALIZAR_DATOS));
    });
    after_ok = Listed();
    chart = ChartDescription();
  });
  EXPECT_EQ(after_cancel, before);
  EXPECT_EQ(heading, "Facebook");
  EXPECT_EQ(edit_above, report_window);
  EXPECT_EQ(selected_while_editing, std::vector<std::string>{"Facebook"});
  // Entry 1 of the main list is Facebook, so the new password reached the list that the report was
  // built from.
  EXPECT_EQ(main_->entries().entry(1).password, "Hj7$kq2!Lm9#Wz4@");
  ASSERT_EQ(after_ok.size(), before.size() - 1);
  EXPECT_EQ(after_ok[0], (std::vector<std::string>{"Twitter", "anita_p", kOld}));
  EXPECT_EQ(chart,
            "Vacías: 1 de 11. Débiles: 3 de 11. Repetidas: 3 de 11. Antiguas: 3 de 11. "
            "Fecha ilegible: 2 de 11.");
}

TEST_F(HealthReportTest, ReusedPasswordsShowAsNumberedGroupsAndNoPasswordShowsAnywhere) {
  Texts groups, shown;
  std::string ebay_group, hotmail_group;
  InReport([&] {
    THealthReport* report = Report();
    groups = ListColumn(report, kGroupColumn);
    // With the cursor on Ebay, the group label names every member with its user.
    SetCursorRow(report->list, 7);  // Ebay
    ebay_group = Text(report->label_group);
    // Collected while Ebay's group label is showing, so that label's text is among the texts
    // searched for passwords.
    shown = AllTexts(report);
    SetCursorRow(report->list, 3);  // Hotmail: a password of its own
    hotmail_group = Text(report->label_group);
  });
  EXPECT_EQ(groups, (Texts{"1", "1", "", "", "", "", "2", "2", "2", ""}));
  EXPECT_EQ(ebay_group,
            "Grupo 2, la misma contraseña en 3 entradas: Amazon (ana), Ebay (ana), "
            "www.tienda.pe (ana).");
  EXPECT_EQ(hotmail_group, kNoGroup);
  ASSERT_FALSE(shown.empty());
  // None of the fixture's passwords may appear in any label, accessible name or cell of the
  // report.
  for (const char* password : {"Zq7!rT2#wP9$", "V3ry-L0ng&Unique?Phrase", "Hj4$kL8@nB2!vR6#",
                               "kX9#mQ2$vL7!pR4@nT6w", "123456"}) {
    for (const std::string& text : shown) {
      EXPECT_EQ(text.find(password), std::string::npos) << password << " in " << text;
    }
  }
}

TEST_F(HealthReportTest, AHeaderClickSortsUpThenDownThenBackAndTheRowShownIsEdited) {
  Texts up, down, back, by_user, after_edit;
  bool arrow_up = false, arrow_down = false, arrow_back = true, service_arrow = true;
  bool user_arrow = false;
  std::string heading;
  InReport([&] {
    THealthReport* report = Report();
    GtkTreeViewColumn* service = report->list_columns[0];
    auto arrow = [](GtkTreeViewColumn* column, GtkSortType order) {
      return gtk_tree_view_column_get_sort_indicator(column) &&
             gtk_tree_view_column_get_sort_order(column) == order;
    };
    // The first click sorts up and shows an ascending arrow on the service column.
    gtk_tree_view_column_clicked(service);
    up = ListColumn(report, kServiceColumn);
    arrow_up = arrow(service, GTK_SORT_ASCENDING);
    gtk_tree_view_column_clicked(service);
    down = ListColumn(report, kServiceColumn);
    arrow_down = arrow(service, GTK_SORT_DESCENDING);
    // The third click brings back the vault's order (the same rows as in the listing test) and
    // hides the arrow.
    gtk_tree_view_column_clicked(service);
    back = ListColumn(report, kServiceColumn);
    arrow_back = gtk_tree_view_column_get_sort_indicator(service);
    // Another column starts up at once; case and accents aside, "ana" comes
    // before "ANA_P".
    gtk_tree_view_column_clicked(report->list_columns[1]);
    by_user = ListColumn(report, kServiceColumn);
    service_arrow = gtk_tree_view_column_get_sort_indicator(service);
    user_arrow = arrow(report->list_columns[1], GTK_SORT_ASCENDING);
    // The last row shown is www.foro.es (mariagonzalez), weak: a strong
    // password takes it off the list, which stays sorted.
    DoubleClick(9, [&] {
      heading = gtk_label_get_text(GTK_LABEL(FindWindow<TForm6>("Form6")->Label15));
      gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm6>("Form6")->Edit_PASS_EDITAR),
                         "Hj7$kq2!Lm9#Wz4@");
      gtk_button_clicked(GTK_BUTTON(FindWindow<TForm6>("Form6")->BT_ACTUALIZAR_DATOS));
    });
    after_edit = ListColumn(report, kServiceColumn);
  });
  EXPECT_EQ(up, (Texts{"Amazon", "Ebay", "Facebook", "Hotmail", "Paypal", "Twitter", "Wifi",
                       "www.foro.es", "www.tienda.pe", "Yahoo"}));
  EXPECT_TRUE(arrow_up);
  EXPECT_EQ(down, (Texts{"Yahoo", "www.tienda.pe", "www.foro.es", "Wifi", "Twitter", "Paypal",
                         "Hotmail", "Facebook", "Ebay", "Amazon"}));
  EXPECT_TRUE(arrow_down);
  EXPECT_EQ(back, (Texts{"Facebook", "Twitter", "Paypal", "Hotmail", "www.foro.es", "Wifi",
                         "Amazon", "Ebay", "www.tienda.pe", "Yahoo"}));
  EXPECT_FALSE(arrow_back);
  EXPECT_EQ(by_user, (Texts{"Wifi", "Hotmail", "Amazon", "Ebay", "www.tienda.pe", "Yahoo", "Paypal",
                            "Facebook", "Twitter", "www.foro.es"}));
  EXPECT_FALSE(service_arrow);
  EXPECT_TRUE(user_arrow);
  EXPECT_EQ(heading, "www.foro.es");
  EXPECT_EQ(main_->entries().entry(5).servicio, "www.foro.es");
  EXPECT_EQ(main_->entries().entry(5).password, "Hj7$kq2!Lm9#Wz4@");
  EXPECT_EQ(after_edit, (Texts{"Wifi", "Hotmail", "Amazon", "Ebay", "www.tienda.pe", "Yahoo",
                               "Paypal", "Facebook", "Twitter"}));
}

TEST_F(HealthReportTest, NoRevisarLeavesAnEntryOutOfTheCountsIsKeptAndAnEditClearsIt) {
  // The marks are stored in the user's folder, apart from the vault.
  const std::string marks_file = UserFolder("ana") + "/norevisar.dat";
  std::string before, after, summary, chart;
  Texts marked;
  InReport([&] {
    THealthReport* report = Report();
    // Row 3 is Hotmail (weak). Once it is marked, the button's text turns from "No revisar" to
    // "Revisar de nuevo".
    SetCursorRow(report->list, 3);  // Hotmail: weak
    before = ButtonText(report->button_mark);
    gtk_button_clicked(GTK_BUTTON(report->button_mark));
    after = ButtonText(report->button_mark);
    // Row 2 is Paypal. Its check marks it too, so two rows read "1".
    ToggleMarkAt(report, 2);  // Paypal: empty, and a date that cannot be read
    marked = ListColumn(report, kMarkedColumn);
    summary = Text(report->label_summary);
    chart = ChartDescription();
  });
  EXPECT_EQ(before, "No revisar");
  EXPECT_EQ(after, "Revisar de nuevo");
  EXPECT_EQ(marked, (Texts{"0", "0", "1", "1", "0", "0", "0", "0", "0", "0"}));
  // Marked rows stay listed but are left out of the counts. Problems drop from 10 to 8, Vacías
  // from 1 to 0 (Paypal), Débiles from 3 to 2 (Hotmail) and Fecha ilegible from 2 to 1, while the
  // totals stay 11.
  EXPECT_EQ(summary, "Entradas revisadas: 11    Con algún problema: 8    Marcadas «No revisar»: 2");
  EXPECT_EQ(chart,
            "Vacías: 0 de 11. Débiles: 2 de 11. Repetidas: 5 de 11. Antiguas: 3 de 11. "
            "Fecha ilegible: 1 de 11.");
  // The marks file exists once the report has closed.
  EXPECT_TRUE(fileio::Exists(marks_file));

  // Opened again, the report reads the marks back; editing Hotmail (its
  // question only: still weak) clears its mark.
  Texts reopened, edited;
  std::string reopened_chart, edited_chart;
  // A second report reads the stored marks back, with the same checks and the same chart.
  InReport([&] {
    reopened = ListColumn(Report(), kMarkedColumn);
    reopened_chart = ChartDescription();
    // Saving Hotmail with only its question changed clears its mark; it is still weak, so Débiles
    // goes back to 3.
    DoubleClick(3, [] {
      gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm6>("Form6")->Edit_pregunta_EDITAR),
                         "¿Primera mascota?");
      gtk_button_clicked(GTK_BUTTON(FindWindow<TForm6>("Form6")->BT_ACTUALIZAR_DATOS));
    });
    edited = ListColumn(Report(), kMarkedColumn);
    edited_chart = ChartDescription();
  });
  EXPECT_EQ(reopened, marked);
  EXPECT_EQ(reopened_chart, chart);
  EXPECT_EQ(edited, (Texts{"0", "0", "1", "0", "0", "0", "0", "0", "0", "0"}));
  EXPECT_EQ(edited_chart,
            "Vacías: 0 de 11. Débiles: 3 de 11. Repetidas: 5 de 11. Antiguas: 3 de 11. "
            "Fecha ilegible: 1 de 11.");

  // What a new login reads from the file with its own credentials: Paypal's
  // mark, and no longer Hotmail's.
  const ReviewMarks read_back(marks_file, Credentials::Classic(kFixturePassword));
  EXPECT_EQ(read_back.size(), 1u);
  // Entry 3 of the main list is Paypal, whose mark survived the edit; entry 4 is not marked.
  EXPECT_EQ(main_->entries().entry(3).servicio, "Paypal");
  EXPECT_TRUE(read_back.IsMarked(main_->entries().entry(3)));
  EXPECT_FALSE(read_back.IsMarked(main_->entries().entry(4)));
}

TEST_F(HealthReportTest, MarksThatCannotBeStoredOrReadAreToldAndChangeNothing) {
  const std::string marks_file = UserFolder("ana") + "/norevisar.dat";
  const char* const kChart =
      "Vacías: 1 de 11. Débiles: 3 de 11. Repetidas: 5 de 11. Antiguas: 3 de 11. "
      "Fecha ilegible: 2 de 11.";
  Texts marked;
  std::string chart, label;
  // For paths ending in "/norevisar.dat" the hook returns EIO, and 0 for every other path, so only
  // the marks fail to be written.
  fileio::SetWriteFaultHookForTesting([](const std::string& target, std::size_t) {
    return target.ends_with("/norevisar.dat") ? EIO : 0;
  });
  InReport([&] {
    SetCursorRow(Report()->list, 3);
    gtk_button_clicked(GTK_BUTTON(Report()->button_mark));
    marked = ListColumn(Report(), kMarkedColumn);
    chart = ChartDescription();
    label = ButtonText(Report()->button_mark);
  });
  // The hook is cleared here, after the report has closed, so later writes in the test work
  // normally.
  fileio::SetWriteFaultHookForTesting(nullptr);
  ASSERT_EQ(responder_.boxes.size(), 1u);
  EXPECT_EQ(responder_.boxes[0].kind, BoxKind::kError);
  EXPECT_EQ(responder_.boxes[0].text, "No se pudieron guardar las marcas «No revisar» en " +
                                          marks_file + ":\n" + std::strerror(EIO));
  // A failed store keeps nothing: no check, an unchanged chart, an unchanged button text and no
  // file.
  EXPECT_EQ(marked, Texts(10, "0"));
  EXPECT_EQ(chart, kChart);
  EXPECT_EQ(label, "No revisar");
  EXPECT_FALSE(fileio::Exists(marks_file));

  // A file that cannot be read: told once, and nothing can be marked.
  ASSERT_EQ(::mkdir(marks_file.c_str(), 0700), 0);  // reading a folder fails with EISDIR
  // Cleared so that the count below holds only the box about the failed read.
  responder_.boxes.clear();
  bool sensitive = true;
  InReport([&] {
    SetCursorRow(Report()->list, 3);
    sensitive = gtk_widget_get_sensitive(Report()->button_mark);
    // With the marks unreadable, the check does nothing and every row stays "0".
    ToggleMarkAt(Report(), 3);
    marked = ListColumn(Report(), kMarkedColumn);
    chart = ChartDescription();
  });
  ASSERT_EQ(responder_.boxes.size(), 1u);
  EXPECT_EQ(responder_.boxes[0].kind, BoxKind::kError);
  EXPECT_EQ(responder_.boxes[0].text,
            "No se pudieron leer las marcas «No revisar» de " + marks_file + ":\n" +
                std::strerror(EISDIR) +
                "\nEl informe cuenta todas las entradas y no permite marcar ninguna.");
  EXPECT_FALSE(sensitive);
  EXPECT_EQ(marked, Texts(10, "0"));
  EXPECT_EQ(chart, kChart);
}

// Without the main window: ShowHealthReport is called directly with a list built by hand.
class AllGoodReportTest : public DialogTest {};

TEST_F(AllGoodReportTest, NothingWrongShowsItsLineAndNoList) {
  EntryList list;
  TData entry;
  // A single entry with a long password and a recent date, so no count is above zero.
  entry.servicio = "Gmail";
  entry.password = "kX9#mQ2$vL7!pR4@nT6w";
  entry.creado = "01/06/2025";
  list.Append(entry);
  bool line = false, table = true;
  std::string chart;
  // Queued before ShowHealthReport, which shows the report; the delete event closes it so that the
  // call can return.
  RunSoon([&] {
    THealthReport* report = FindWindow<THealthReport>("HealthReport");
    line = gtk_widget_get_visible(report->label_all_good);
    table = gtk_widget_get_visible(report->list_scroll);
    chart = atk_object_get_description(gtk_widget_get_accessible(report->chart));
    SendDeleteEvent(report->window());
  });
  PasswordEstimates estimates;
  // The store for "ana"; it is passed to ShowHealthReport together with the list, the estimates
  // and the date.
  const VaultStore store(AppPaths(), "ana", Secret("clave"));
  ShowHealthReport(*owner_, list, estimates, CivilDate{2025, 6, 15}, store, {});
  EXPECT_TRUE(line);
  EXPECT_FALSE(table);
  EXPECT_EQ(chart,
            "Vacías: 0 de 1. Débiles: 0 de 1. Repetidas: 0 de 1. Antiguas: 0 de 1. "
            "Fecha ilegible: 0 de 1.");
  // After the delete event, the report window still exists but is hidden.
  EXPECT_FALSE(FindWindow<THealthReport>("HealthReport")->Visible());
}

class ReportWindowTest : public DialogTest {};

// 11111 shared rows plus 1234 empty ones make 12345. Counts from five digits up get a dot every
// three digits ("12.345", "11.111"), while "1234" keeps four digits with no dot.
TEST_F(ReportWindowTest, CountsOfTenThousandAndMoreAreGroupedByThousands) {
  TData shared;
  shared.servicio = "Gmail";
  shared.usuario = "ana";
  shared.password = "kX9#mQ2$vL7!pR4@nT6w";
  shared.creado = "01/06/2025";
  TData empty = shared;
  empty.password.clear();
  EntryList list;
  for (int i = 0; i < 11111; ++i) list.Append(shared);
  for (int i = 0; i < 1234; ++i) list.Append(empty);
  PasswordEstimates estimates;
  // Only two distinct entries are estimated, and those two estimates cover every one of the 12345
  // rows.
  estimates.Estimate(shared);  // every row is one of these two
  estimates.Estimate(empty);
  std::string summary, chart, group;
  Texts problems;
  RunSoon([&] {
    DrainEvents();  // the list is filled once the window has shown
    THealthReport* report = FindWindow<THealthReport>("HealthReport");
    summary = Text(report->label_summary);
    chart = atk_object_get_description(gtk_widget_get_accessible(report->chart));
    // Column 3 holds the problems; the shared rows come first and the empty ones last.
    problems = ListColumn(report, 3);
    SetCursorRow(report->list, 0);
    group = Text(report->label_group);
    SendDeleteEvent(report->window());
  });
  const VaultStore store(AppPaths(), "ana", Secret("clave"));
  ShowHealthReport(*owner_, list, estimates, CivilDate{2025, 6, 15}, store, {});
  EXPECT_EQ(summary, "Entradas revisadas: 12.345    Con algún problema: 12.345");
  // Four digits stay whole.
  EXPECT_EQ(chart,
            "Vacías: 1234 de 12.345. Débiles: 0 de 12.345. Repetidas: 11.111 de 12.345. "
            "Antiguas: 0 de 12.345. Fecha ilegible: 0 de 12.345.");
  ASSERT_EQ(problems.size(), 12345u);
  EXPECT_EQ(problems.front(), "repetida en 11.111 entradas");
  EXPECT_EQ(problems.back(), "contraseña vacía");
  std::string named;
  // The group label names the first five members and counts the rest: 11111 - 5 = 11.106 más.
  for (int i = 0; i < 5; ++i) named += i == 0 ? "Gmail (ana)" : ", Gmail (ana)";
  EXPECT_EQ(group, "Grupo 1, la misma contraseña en 11.111 entradas: " + named + " y 11.106 más.");
}

// A store that writes nothing (a read-only folder) shows the marks it finds
// and changes none.
TEST_F(ReportWindowTest, AStoreThatWritesNothingShowsMarksButChangesNone) {
  // The user must exist before its marks file can be written with the "clave" credentials.
  AddUser("ana", "clave");
  TData weak;
  weak.servicio = "Hotmail";
  weak.password = "123456";
  weak.creado = "01/06/2025";
  EntryList list;
  list.Append(weak);
  const std::string marks_file = AppPaths().review_marks_file("ana");
  {
    ReviewMarks marks(marks_file, Credentials::Classic("clave"));
    marks.SetMarked(weak, true);
    marks.Store(list);
  }
  // The file's bytes are kept so the test can show that the report never rewrote it.
  const std::string bytes = ReadTestFile(marks_file);
  VaultStore store(AppPaths(), "ana", Secret("clave"));
  // A store that writes nothing: the report still reads and shows the mark, but the button is off
  // and the check does nothing.
  store.MakeReadOnly();
  bool sensitive = true;
  Texts marked;
  std::string summary;
  RunSoon([&] {
    DrainEvents();
    THealthReport* report = FindWindow<THealthReport>("HealthReport");
    SetCursorRow(report->list, 0);
    sensitive = gtk_widget_get_sensitive(report->button_mark);
    ToggleMarkAt(report, 0);
    marked = ListColumn(report, kMarkedColumn);
    summary = Text(report->label_summary);
    SendDeleteEvent(report->window());
  });
  PasswordEstimates estimates;
  estimates.Estimate(weak);
  ShowHealthReport(*owner_, list, estimates, CivilDate{2025, 6, 15}, store, {});
  EXPECT_FALSE(sensitive);
  EXPECT_EQ(marked, Texts{"1"});
  // The only entry is marked, so "Con algún problema" is 0 while "Marcadas" is 1.
  EXPECT_EQ(summary, "Entradas revisadas: 1    Con algún problema: 0    Marcadas «No revisar»: 1");
  EXPECT_EQ(ReadTestFile(marks_file), bytes);
  // A read-only store is not reported as an error, so no box is shown.
  EXPECT_TRUE(responder_.boxes.empty());
}

}  // namespace
}  // namespace pivra::test
