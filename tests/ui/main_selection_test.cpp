// What a click or a key in the list selects while the filter hides rows: the
// commands must act on the rows the user sees, never on one selected before
// the filter hid it.
#include <gdk/gdkkeysyms.h>

#include "main_window_fixture.h"
#include "ui/app/app_state.h"
#include "ui/dialogs/edit_entry_dialog.h"
#include "ui/windows/details_window.h"

namespace pivra::test {
namespace {

using Rows = std::vector<std::string>;

constexpr std::size_t kEntryCount = 300;
constexpr std::size_t kTwitter = 5;
constexpr std::size_t kMoodle = 140;  // the first row the filter "moodle" shows
constexpr std::size_t kOtherMoodle = 220;

// A few hundred entries: "Twitter" near the top, two Moodle sites far below.
EntryList ManyEntries() {
  EntryList list;
  for (std::size_t i = 0; i < kEntryCount; ++i) {
    const std::string n = std::to_string(i);
    TData d;
    d.servicio = i == kTwitter       ? "Twitter"
                 : i == kMoodle      ? "Moodle UNI"
                 : i == kOtherMoodle ? "moodle.pucp.edu.pe"
                                     : "Servicio " + n;
    d.usuario = "usuario" + n;
    d.email = "persona" + n + "@correo.pe";
    d.password = "clave" + n;
    d.creado = "01/02/2023";
    d.imagen = 30;
    list.Append(std::move(d));
  }
  return list;
}

// Runs `action` from the event loop once `ready` holds (a modal window that
// the command under test is about to open).
void RunWhenReady(std::function<bool()> ready, std::function<void()> action) {
  RunSoon([ready, action] {
    if (ready()) {
      action();
    } else {
      RunWhenReady(ready, action);
    }
  });
}

class MainSelectionTest : public MainWindowTest {
 protected:
  // The reproduction: click "Twitter", type "moodle" in the filter, click
  // the first row shown.
  TForm2& ClickTwitterFilterAndClickTheFirstRowShown(bool click_first_shown = true) {
    TForm2& w = OpenMainWindowWith(ManyEntries());
    ClickRow(static_cast<int>(kTwitter));
    EXPECT_EQ(SelectedServices(), Rows{"Twitter"});
    TypeFilter("moodle");
    EXPECT_EQ(ShownServices(), (Rows{"Moodle UNI", "moodle.pucp.edu.pe"}));
    if (click_first_shown) ClickRow(0);
    return w;
  }
  // A right click on the first row shown, then `item` picked in the menu.
  void PickInListMenu(GtkWidget* item) {
    ClickRow(0, 3);
    ASSERT_TRUE(gtk_widget_get_visible(main_->PopupMenu2));
    ASSERT_TRUE(gtk_widget_get_visible(item));
    gtk_menu_shell_activate_item(GTK_MENU_SHELL(main_->PopupMenu2), item, TRUE);
    DrainEvents();
  }
  void DoubleClickTheFirstRowShown() {
    std::string shown;
    RunWhenReady(
        [] {
          return FindWindow<TForm4>("Form4") != nullptr && FindWindow<TForm4>("Form4")->Visible();
        },
        [&shown] {
          shown = gtk_label_get_text(GTK_LABEL(FindWindow<TForm4>("Form4")->Label2));
          SendDeleteEvent(FindWindow<TForm4>("Form4")->window());
        });
    DoubleClickRow(0);
    EXPECT_EQ(shown, "Moodle UNI");
    EXPECT_TRUE(main_->Visible());
  }
  // Answers the edit dialog that is about to open: records whose user name
  // it shows and stores a new one.
  void EditWhenTheDialogOpens(std::string& shown_user) {
    RunWhenReady([] { return FindWindow<TForm6>("Form6") != nullptr; },
                 [&shown_user] {
                   shown_user = gtk_entry_get_text(
                       GTK_ENTRY(FindWindow<TForm6>("Form6")->Edit_USUARIO_EDITAR));
                   gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm6>("Form6")->Edit_USUARIO_EDITAR),
                                      "cambiado");
                   gtk_button_clicked(GTK_BUTTON(FindWindow<TForm6>("Form6")->BT_ACTUALIZAR_DATOS));
                 });
  }
  void ExpectOnlyMoodleEdited(const std::string& shown_user) {
    EXPECT_EQ(shown_user, "usuario140");
    EXPECT_EQ(main_->entries().entry(kMoodle).usuario, "cambiado");
    EXPECT_EQ(main_->entries().entry(kTwitter).usuario, "usuario5");
  }
};

TEST_F(MainSelectionTest, ThePencilEditsTheRowShownNotTheOneTheFilterHid) {
  TForm2& w = ClickTwitterFilterAndClickTheFirstRowShown();
  EXPECT_EQ(SelectedServices(), Rows{"Moodle UNI"});
  std::string shown_user;
  EditWhenTheDialogOpens(shown_user);
  gtk_button_clicked(GTK_BUTTON(w.BitBtn2));
  DrainEvents();
  ExpectOnlyMoodleEdited(shown_user);
}

TEST_F(MainSelectionTest, EditarInTheListMenuEditsTheRowShown) {
  TForm2& w = ClickTwitterFilterAndClickTheFirstRowShown();
  std::string shown_user;
  EditWhenTheDialogOpens(shown_user);
  PickInListMenu(w.MenuItem8);
  ExpectOnlyMoodleEdited(shown_user);
}

TEST_F(MainSelectionTest, ADoubleClickShowsTheDetailsOfTheRowShown) {
  ClickTwitterFilterAndClickTheFirstRowShown();
  DoubleClickTheFirstRowShown();
}

TEST_F(MainSelectionTest, TheFirstClickOfADoubleClickSelectsTheRowShown) {
  ClickTwitterFilterAndClickTheFirstRowShown(false);
  DoubleClickTheFirstRowShown();
}

TEST_F(MainSelectionTest, AbrirWebOpensTheRowShown) {
  TForm2& w = ClickTwitterFilterAndClickTheFirstRowShown();
  PickInListMenu(w.MenuItem7);
  EXPECT_EQ(opener_.opened, Rows{"Moodle UNI"});
}

TEST_F(MainSelectionTest, TheShredderDeletesOnlyTheRowShownAndClosingStoresThat) {
  TForm2& w = ClickTwitterFilterAndClickTheFirstRowShown();
  responder_.Script(GTK_RESPONSE_YES);
  gtk_button_clicked(GTK_BUTTON(w.SpeedButton2));
  DrainEvents();
  EXPECT_EQ(CountText(), std::to_string(kEntryCount - 1));
  EXPECT_EQ(ShownServices(), Rows{"moodle.pucp.edu.pe"});

  SendDeleteEvent(w.window());
  const Rows stored = ServicesInVault(VaultFile(), kFixturePassword);
  EXPECT_EQ(stored.size(), kEntryCount - 1);
  EXPECT_EQ(std::count(stored.begin(), stored.end(), "Twitter"), 1);
  EXPECT_EQ(std::count(stored.begin(), stored.end(), "Moodle UNI"), 0);
}

// The fixture's five rows with servicio "i" filtered: Gmail, www.misitio.pe
// and Wifi shown; Facebook and Paypal hidden while selected, Gmail selected
// and focused. Every click or key in the list drops the hidden rows, and
// then acts on the rows shown as the usual Ctrl and Shift rules say.
TEST_F(MainSelectionTest, EveryClickOrKeyInTheListDropsTheRowsTheFilterHides) {
  const struct {
    const char* action;
    std::function<void()> act;
    Rows selected;
  } cases[] = {
      {"click on a row not selected", [this] { ClickRow(1); }, {"www.misitio.pe"}},
      {"click on the selected row", [this] { ClickRow(0); }, {"Gmail"}},
      {"right click on a row not selected", [this] { ClickRow(2, 3); }, {"Wifi"}},
      {"right click on the selected row", [this] { ClickRow(0, 3); }, {"Gmail"}},
      {"right click below the rows",
       [this] {
         SendClick(gtk_tree_view_get_bin_window(GTK_TREE_VIEW(main_->VST)), 100, 30 * 10, 3);
       },
       {}},
      {"Ctrl+click", [this] { ClickRow(2, 1, GDK_CONTROL_MASK); }, {"Gmail", "Wifi"}},
      {"Ctrl+click on the selected row", [this] { ClickRow(0, 1, GDK_CONTROL_MASK); }, {}},
      {"Shift+click",
       [this] { ClickRow(2, 1, GDK_SHIFT_MASK); },
       {"Gmail", "www.misitio.pe", "Wifi"}},
      {"Down", [this] { SendKey(main_->window(), GDK_KEY_Down); }, {"www.misitio.pe"}},
      {"End", [this] { SendKey(main_->window(), GDK_KEY_End); }, {"Wifi"}},
      {"Shift+Down",
       [this] { SendKey(main_->window(), GDK_KEY_Down, GDK_SHIFT_MASK); },
       {"Gmail", "www.misitio.pe"}},
      {"Ctrl+Down (moves the focus only)",
       [this] { SendKey(main_->window(), GDK_KEY_Down, GDK_CONTROL_MASK); },
       {"Gmail"}},
      // The view's own keys for all and none do what the window menu's
      // "Seleccionar Todo" and "Seleccionar Nada" do.
      {"Ctrl+A",
       [this] { SendKey(main_->window(), GDK_KEY_a, GDK_CONTROL_MASK); },
       {"Gmail", "Facebook", "www.misitio.pe", "Paypal", "Wifi"}},
      {"Shift+Ctrl+A",
       [this] { SendKey(main_->window(), GDK_KEY_a, GDK_CONTROL_MASK | GDK_SHIFT_MASK); },
       {}},
  };
  TForm2& w = OpenMainWindow();
  gtk_combo_box_set_active(GTK_COMBO_BOX(w.ComboBox1), 1);  // "Servicio"
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    TypeFilter("");
    FocusRow(0);  // Gmail alone
    w.entries().SetSelected(1, true);
    w.entries().SetSelected(3, true);
    TypeFilter("i");
    ASSERT_EQ(ShownServices(), (Rows{"Gmail", "www.misitio.pe", "Wifi"}));
    ASSERT_EQ(SelectedServices(), (Rows{"Gmail", "Facebook", "Paypal"}));
    gtk_widget_grab_focus(w.VST);
    DrainEvents();
    c.act();
    DrainEvents();
    gtk_menu_popdown(GTK_MENU(w.PopupMenu2));
    EXPECT_EQ(SelectedServices(), c.selected);
  }
}

}  // namespace
}  // namespace pivra::test
