// "Informe de seguridad...": where it sits in the window menu, what it lists
// for tests/fixtures/audit_vault.datc (see tools/make_audit_vault.py), the
// edit from a double click, and the line shown when nothing is wrong.
#include <ctime>
#include <string>
#include <vector>

#include "dialog_test_support.h"
#include "main_window_fixture.h"
#include "ui/app/app_state.h"
#include "ui/dialogs/edit_entry_dialog.h"
#include "ui/dialogs/health_report_window.h"
#include "ui/kit/widgets.h"

namespace pivra::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

const char* const kOld = "antigua (más de 2 años)";

class HealthReportTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    std::tm today{};
    today.tm_mday = 15;
    today.tm_mon = 5;
    today.tm_year = 2025 - 1900;
    SetTodayForTesting(today);
    AddUser("ana", kFixturePassword);
    WriteTestFile(VaultFile(), ReadTestFile(SourcePath("tests/fixtures/audit_vault.datc")));
    CreateMainWindow(kFixturePassword);
    ShowAndWait(main_->window());
    Activate(main_->window());
  }

  // Opens the report from the window menu and runs `act` inside it; closes
  // the report if `act` left it open.
  void InReport(std::function<void()> act) {
    RunSoon([this, act = std::move(act)] {
      // The counts are final once every password is estimated: the progress bar goes.
      EXPECT_TRUE(WaitUntil([this] { return !gtk_widget_get_visible(Report()->progress); }));
      DrainEvents();  // the list is filled once the window has shown
      act();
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
    RunSoon([act = std::move(act)] {
      act();
      if (FindWindow<TForm6>("Form6") != nullptr)
        gtk_button_clicked(GTK_BUTTON(FindWindow<TForm6>("Form6")->BT_CANCELAR_EDITAR));
    });
    GtkTreePath* path = gtk_tree_path_new_from_indices(report_row, -1);
    gtk_tree_view_row_activated(GTK_TREE_VIEW(Report()->list), path, nullptr);
    gtk_tree_path_free(path);
  }

  std::string ChartDescription() const {
    return atk_object_get_description(gtk_widget_get_accessible(Report()->chart));
  }
};

TEST_F(HealthReportTest, TheItemIsInTheSecuritySubmenuRightBeforeAcercaDe) {
  GList* items = gtk_container_get_children(GTK_CONTAINER(main_->PopupMenu1));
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
                        {"Paypal", "ANA_P", "contraseña vacía"},
                        {"Hotmail", "ana", "débil"},
                        {"www.foro.es", "mariagonzalez", "débil"},
                        {"Wifi", "", kOld},
                        {"Amazon", "ana", "repetida en 3 entradas"},
                        {"Ebay", "ana", "repetida en 3 entradas"},
                        {"www.tienda.pe", "ana", "repetida en 3 entradas"},
                        {"Yahoo", "ana", std::string("débil, ") + kOld},
                    }));
  EXPECT_EQ(chart, "Vacías: 1 de 11. Débiles: 3 de 11. Repetidas: 5 de 11. Antiguas: 3 de 11.");
  EXPECT_EQ(summary, "Entradas revisadas: 11    Con algún problema: 10");
  // The report only read the list.
  EXPECT_EQ(main_->entries().size(), 11u);
}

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
  EXPECT_EQ(main_->entries().entry(1).password, "Hj7$kq2!Lm9#Wz4@");
  ASSERT_EQ(after_ok.size(), before.size() - 1);
  EXPECT_EQ(after_ok[0], (std::vector<std::string>{"Twitter", "anita_p", kOld}));
  EXPECT_EQ(chart, "Vacías: 1 de 11. Débiles: 3 de 11. Repetidas: 3 de 11. Antiguas: 3 de 11.");
}

class AllGoodReportTest : public DialogTest {};

TEST_F(AllGoodReportTest, NothingWrongShowsItsLineAndNoList) {
  EntryList list;
  TData entry;
  entry.servicio = "Gmail";
  entry.password = "kX9#mQ2$vL7!pR4@nT6w";
  entry.creado = "01/06/2025";
  list.Append(entry);
  bool line = false, table = true;
  std::string chart;
  RunSoon([&] {
    THealthReport* report = FindWindow<THealthReport>("HealthReport");
    line = gtk_widget_get_visible(report->label_all_good);
    table = gtk_widget_get_visible(report->list_scroll);
    chart = atk_object_get_description(gtk_widget_get_accessible(report->chart));
    SendDeleteEvent(report->window());
  });
  PasswordEstimates estimates;
  ShowHealthReport(*owner_, list, estimates, CivilDate{2025, 6, 15}, {});
  EXPECT_TRUE(line);
  EXPECT_FALSE(table);
  EXPECT_EQ(chart, "Vacías: 0 de 1. Débiles: 0 de 1. Repetidas: 0 de 1. Antiguas: 0 de 1.");
  EXPECT_FALSE(FindWindow<THealthReport>("HealthReport")->Visible());
}

}  // namespace
}  // namespace pivra::test
