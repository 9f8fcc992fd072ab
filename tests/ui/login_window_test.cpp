// The login window: creation, the login paths, the keys, and the hand-over
// to the main window.
#include <gdk/gdkkeysyms.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dialog_test_support.h"
#include "ui/app/app_state.h"
#include "ui/app/application.h"
#include "ui/app/startup.h"
#include "ui/main_window/main_window.h"
#include "ui/windows/login_window.h"
#include "ui/windows/new_user_window.h"
#include "ui_harness.h"

namespace pivra::test {
namespace {

using ui::BoxKind;

// The exact text of the box shown when "Entrar" is pressed with no user selected; it is compared
// verbatim, including the carriage return between its two sentences.
const char* const kPleaseSelect =
    "Porfavor seleccione un usuario...\rPuede crear un nuevo usuario en el botón de arriba.";

// Each helper looks up the login window "Form1" again through FindWindow instead of keeping a
// pointer, so it always acts on whatever window StartWindows created for this test.
class LoginWindowTest : public UiTest {
 protected:
  // Copies the entry's text into a std::string, so that EXPECT_EQ compares the contents and not
  // two C string pointers.
  std::string EntryText(GtkWidget* entry) { return gtk_entry_get_text(GTK_ENTRY(entry)); }
  // Sets the password field's text directly, without key events; only the field's contents change,
  // and the login runs only when a test presses "Entrar" or sends Return.
  void Type(const char* text) {
    gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm1>("Form1")->ed_password), text);
  }
  // Clicks "Entrar" in code; when the login succeeds this call does not return until the modal
  // main window has closed.
  void PressEntrar() { gtk_button_clicked(GTK_BUTTON(FindWindow<TForm1>("Form1")->button_entrar)); }

  // The selected row's user name, or "" with no row selected.
  std::string SelectedName() {
    // Maps the selected tree row back to rows(), reading only the first index of the path, so it
    // relies on the list being flat and in the same order as rows().
    GtkTreeModel* model = nullptr;
    GtkTreeIter iter;
    if (!gtk_tree_selection_get_selected(
            gtk_tree_view_get_selection(GTK_TREE_VIEW(FindWindow<TForm1>("Form1")->VST_login)),
            &model, &iter)) {
      return "";
    }
    GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
    // For a flat list the path holds a single index, the row's position, which is used directly as
    // the index into rows().
    const int index = gtk_tree_path_get_indices(path)[0];
    gtk_tree_path_free(path);
    return FindWindow<TForm1>("Form1")->rows()[static_cast<std::size_t>(index)].name;
  }
  // Moving the cursor to the row also selects it, which is what SelectedName and the login read.
  void SelectRow(int index) {
    GtkTreePath* path = gtk_tree_path_new_from_indices(index, -1);
    gtk_tree_view_set_cursor(GTK_TREE_VIEW(FindWindow<TForm1>("Form1")->VST_login), path, nullptr,
                             FALSE);
    gtk_tree_path_free(path);
  }
  // Returns the window title, which these tests read as a count of the entries in the users
  // folder.
  std::string Caption() { return gtk_window_get_title(FindWindow<TForm1>("Form1")->gtk_window()); }
};

TEST_F(LoginWindowTest, CreationListsUsersSelectsTheFirstAndFocusesThePassword) {
  AddUser("ana", "uno");
  AddUser("beto", "dos");
  WriteTestFile(UsersFolder() + "/notas.txt", "no es un usuario");
  // The date format is empty before start-up, so the later checks show that StartWindows itself
  // sets it.
  EXPECT_TRUE(process_date_format.short_date_format.empty());
  StartWindows();

  EXPECT_EQ(Caption(), "5");  // ".", "..", two users and the plain file
  // The title counted five entries, but the list keeps only the two user folders: the dot entries
  // and the plain file are left out.
  ASSERT_EQ(FindWindow<TForm1>("Form1")->rows().size(), 2u);
  // Checked against rows()[0] instead of a fixed name, so the test does not depend on how the list
  // is ordered.
  EXPECT_EQ(SelectedName(), FindWindow<TForm1>("Form1")->rows()[0].name);
  EXPECT_EQ(gtk_window_get_focus(FindWindow<TForm1>("Form1")->gtk_window()),
            FindWindow<TForm1>("Form1")->ed_password);
  EXPECT_EQ(process_date_format.short_date_format, "dd/mm/yyyy");
  EXPECT_EQ(process_date_format.date_separator, '/');
  EXPECT_TRUE(responder_.boxes.empty());
  EXPECT_FALSE(FindWindow<TForm1>("Form1")
                   ->Visible());  // shown by the application's run, not by its creation
}

TEST_F(LoginWindowTest, WithoutUsersEntrarAsksToSelectAndEmptiesThePassword) {
  StartWindows();
  // With no users only "." and ".." are counted, giving "2", and no row is selected.
  EXPECT_EQ(Caption(), "2");
  EXPECT_EQ(SelectedName(), "");
  Type("algo");
  PressEntrar();
  ASSERT_EQ(responder_.boxes.size(), 1u);
  EXPECT_EQ(responder_.boxes[0].kind, BoxKind::kInformation);
  EXPECT_EQ(responder_.boxes[0].text, kPleaseSelect);
  // The box is parented to the login window, so it opens above the login window.
  EXPECT_EQ(responder_.boxes[0].parent, FindWindow<TForm1>("Form1")->gtk_window());
  // With no user selected the typed password is wiped, unlike the wrong-password case, where it
  // stays.
  EXPECT_EQ(EntryText(FindWindow<TForm1>("Form1")->ed_password), "");
  EXPECT_FALSE(ui::ApplicationTerminated());
}

TEST_F(LoginWindowTest, WrongPasswordsAreRefusedAndChangeNothing) {
  AddUser("ana", "Secreto");
  // The user's settings file is read before any attempt, to show afterwards that wrong passwords
  // write nothing to it.
  const std::string ini_before = ReadTestFile(UserFolder("ana") + "/data.ini");
  StartWindows();
  // Wrong by case, empty, with a trailing space and wholly different: the comparison is exact,
  // with no trimming or case folding.
  for (const char* typed : {"secreto", "", "Secreto ", "otra"}) {
    // Cleared on each pass so that each attempt must raise exactly one box of its own.
    responder_.boxes.clear();
    Type(typed);
    PressEntrar();
    ASSERT_EQ(responder_.boxes.size(), 1u) << typed;
    EXPECT_EQ(responder_.boxes[0].kind, BoxKind::kMessage);
    EXPECT_EQ(responder_.boxes[0].text, "la clave NO es correcta");
    EXPECT_EQ(EntryText(FindWindow<TForm1>("Form1")->ed_password), typed);
    EXPECT_EQ(SelectedName(), "ana");
    // The text stays whole and selected, in the focused field.
    gint start = -1, end = -1;
    gtk_editable_get_selection_bounds(GTK_EDITABLE(FindWindow<TForm1>("Form1")->ed_password),
                                      &start, &end);
    EXPECT_EQ(start, 0) << typed;
    // The selection runs from 0 to the text's length; for the empty password both bounds are 0.
    EXPECT_EQ(end, static_cast<gint>(std::strlen(typed))) << typed;
    EXPECT_EQ(gtk_window_get_focus(FindWindow<TForm1>("Form1")->gtk_window()),
              FindWindow<TForm1>("Form1")->ed_password);
  }
  EXPECT_EQ(ReadTestFile(UserFolder("ana") + "/data.ini"), ini_before);
  EXPECT_EQ(FindWindow<TForm2>("Form2"), nullptr);  // no login: no main window
  EXPECT_FALSE(ui::ApplicationTerminated());
}

TEST_F(LoginWindowTest, AfterAWrongPasswordTypingReplacesTheText) {
  AddUser("ana", "Secreto");
  StartWindows();
  TForm1* login = FindWindow<TForm1>("Form1");
  ShowAndWait(login->window());
  Type("secreto");
  // Return in the password field starts the login through the real key path, so the box appears
  // only after the main loop has run, hence the wait.
  ASSERT_TRUE(gtk_test_widget_send_key(login->ed_password, GDK_KEY_Return, GdkModifierType(0)));
  ASSERT_TRUE(WaitUntil([this] { return !responder_.boxes.empty(); }));
  EXPECT_EQ(responder_.boxes[0].text, "la clave NO es correcta");
  EXPECT_EQ(EntryText(login->ed_password), "secreto");
  // Because the wrong text is left fully selected, the first key replaces it: "secreto" becomes
  // "S", and the next key appends, giving "Se".
  SendKey(login->window(), GDK_KEY_S);
  SendKey(login->window(), GDK_KEY_e);
  DrainEvents(20);
  EXPECT_EQ(EntryText(login->ed_password), "Se");
}

TEST_F(LoginWindowTest, AnEmptyListTellsHowToCreateAUserWhereItHidesNothing) {
  StartWindows();
  TForm1* login = FindWindow<TForm1>("Form1");
  ShowAndWait(login->window());
  const std::string hint =
      "Todavía no hay usuarios.\nPulse el icono de la persona, arriba a la derecha, para crear "
      "uno.";
  // The same hint is given four ways: shown, as the label's text, as its accessible name and as
  // the list's accessible description; it also never takes focus.
  EXPECT_TRUE(gtk_widget_get_visible(login->no_users_hint));
  EXPECT_EQ(gtk_label_get_text(GTK_LABEL(login->no_users_label)), hint);
  EXPECT_EQ(ui::AccessibleName(login->no_users_label), hint);
  EXPECT_EQ(atk_object_get_description(gtk_widget_get_accessible(login->VST_login)), hint);
  EXPECT_FALSE(gtk_widget_get_can_focus(login->no_users_hint));

  // Inside the empty list's frame, clear of every other control, its text whole.
  const Box box = AllocationOf(login->no_users_hint);
  const Box list = AllocationOf(login->VST_login_scroll);
  // These four checks keep the hint's allocation within the list's scrolled frame on every side.
  EXPECT_GE(box.x, list.x);
  EXPECT_GE(box.y, list.y);
  EXPECT_LE(box.x + box.width, list.x + list.width);
  EXPECT_LE(box.y + box.height, list.y + list.height);
  for (GtkWidget* other : {login->Image1, login->SpeedButton2, login->Label1, login->Label2,
                           login->ed_password, login->button_entrar, login->button_cerrar}) {
    const Box b = AllocationOf(other);
    // Two rectangles are apart when one lies wholly to the left, right, above or below the other;
    // touching edges count as apart, e.g. b.x = 100 against a hint at x = 0 with width 100.
    const bool apart = b.x >= box.x + box.width || box.x >= b.x + b.width ||
                       b.y >= box.y + box.height || box.y >= b.y + b.height;
    EXPECT_TRUE(apart) << ui::AccessibleName(other) << " " << b << " and the hint " << box;
  }
  // The label's requested size must fit inside the hint's allocation, so none of its text is cut
  // off.
  GtkRequisition text{};
  gtk_widget_size_request(login->no_users_label, &text);
  EXPECT_LE(text.width, box.width);
  EXPECT_LE(text.height, box.height);

  // The first user created fills the list, and the hint goes.
  AddUser("ana", "uno");
  // The list is reloaded by hand after the user is added; the hint then hides and the description
  // becomes empty.
  login->LoadUserList();
  EXPECT_FALSE(gtk_widget_get_visible(login->no_users_hint));
  EXPECT_STREQ(atk_object_get_description(gtk_widget_get_accessible(login->VST_login)), "");
}

TEST_F(LoginWindowTest, AnUnreadableSettingsFileShowsTheSystemError) {
  AddUser("ana", "uno");
  const std::string ini = UserFolder("ana") + "/data.ini";
  // data.ini is replaced by a folder of the same name, so reading it fails with a system error
  // instead of finding no file.
  ASSERT_EQ(std::remove(ini.c_str()), 0);
  ASSERT_EQ(::mkdir(ini.c_str(), 0700), 0);  // reading a folder fails with EISDIR
  StartWindows();
  Type("uno");
  PressEntrar();
  ASSERT_EQ(responder_.boxes.size(), 1u);
  EXPECT_EQ(responder_.boxes[0].kind, BoxKind::kError);
  // The error box shows the system's own message for that errno and nothing else.
  EXPECT_EQ(responder_.boxes[0].text, std::strerror(EISDIR));
  EXPECT_EQ(FindWindow<TForm2>("Form2"), nullptr);
  EXPECT_FALSE(ui::ApplicationTerminated());
}

TEST_F(LoginWindowTest, TheRightPasswordHandsOverToAModalMainWindow) {
  AddUser("ana", "uno");
  AddUser("beto", "dos");
  StartWindows();
  // The order of rows() is not assumed; beto's index is found first.
  const int beto = FindWindow<TForm1>("Form1")->rows()[0].name == "beto" ? 0 : 1;
  SelectRow(beto);
  Type("dos");

  bool checked = false;
  // Queued before PressEntrar blocks in the main window's modal loop, so these checks run while
  // that window is open.
  RunSoon([&] {
    checked = true;
    ASSERT_NE(FindWindow<TForm2>("Form2"), nullptr);
    EXPECT_TRUE(FindWindow<TForm2>("Form2")->Visible());
    EXPECT_TRUE(gtk_window_get_modal(FindWindow<TForm2>("Form2")->gtk_window()));
    EXPECT_FALSE(gtk_window_get_skip_taskbar_hint(FindWindow<TForm2>("Form2")->gtk_window()));
    EXPECT_FALSE(FindWindow<TForm1>("Form1")->Visible());
    // The main window holds the login's store, fresh from the login; the
    // first activation has since loaded the (absent, so empty) vault, which
    // shows the count and clears first_activation.
    const VaultStore* store = &FindWindow<TForm2>("Form2")->store();
    // The store's address is taken once, so the wait can poll first_activation without looking up
    // the window again.
    EXPECT_TRUE(WaitUntil([store] { return !store->first_activation(); }));
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(FindWindow<TForm2>("Form2")->StaticText1_label)),
                 "0");
    EXPECT_FALSE(store->opened_from_backup());
    EXPECT_EQ(store->login_user(), "beto");
    EXPECT_EQ(store->master_password().view(), "dos");
    // All four paths lie under the selected user's folder, with the backup copies in its "bak"
    // subfolder.
    const std::string user = dir_.path() + "Pivra_config/users/beto/";
    EXPECT_EQ(store->vault_file(), user + "vst.datc");
    EXPECT_EQ(store->vault_plain_file(), user + "vst.dat");
    EXPECT_EQ(store->backup_vault_file(), user + "bak/vst.datc");
    EXPECT_EQ(store->backup_plain_file(), user + "bak/vst.dat");
    // The password lives in the store alone: the login field is empty.
    EXPECT_EQ(EntryText(FindWindow<TForm1>("Form1")->ed_password), "");
    SendDeleteEvent(FindWindow<TForm2>("Form2")->window());  // the person closes the main window
  });
  PressEntrar();  // returns once the main window has closed

  EXPECT_TRUE(checked);
  EXPECT_TRUE(responder_.boxes.empty());
  EXPECT_TRUE(ui::ApplicationTerminated());
  EXPECT_FALSE(FindWindow<TForm1>("Form1")->Visible());
  ASSERT_NE(FindWindow<TForm2>("Form2"),
            nullptr);  // the login state outlives the main window's closing
  EXPECT_FALSE(FindWindow<TForm2>("Form2")->Visible());
  EXPECT_EQ(FindWindow<TForm2>("Form2")->store().login_user(), "beto");
}

// Another window (here: another holder of the user's lock) has the user: the
// login says so and stays, and nothing of the user's is read or written.
TEST_F(LoginWindowTest, AUserOpenInAnotherWindowIsNotLoggedInTwice) {
  AddUser("ana", "uno");
  // A second holder of the user's lock is taken before the login, standing in for another open
  // window with that user.
  LockAttempt other_window = TakeUserLock(AppPaths(), "ana");
  ASSERT_EQ(other_window.outcome, LockAttempt::Outcome::kTaken);
  const std::string folder = UserFolder("ana");
  WriteTestFile(folder + "/vst.datc", "not a vault: never read");
  StartWindows();
  Type("uno");
  PressEntrar();
  ASSERT_EQ(responder_.boxes.size(), 1u);
  EXPECT_EQ(responder_.boxes[0].kind, BoxKind::kMessage);
  EXPECT_EQ(responder_.boxes[0].text,
            "El usuario \"ana\" ya está abierto en otra ventana de Pivra.\n"
            "Ciérrela antes de volver a ingresar con este usuario.");
  EXPECT_EQ(responder_.boxes[0].parent, FindWindow<TForm1>("Form1")->gtk_window());
  EXPECT_EQ(FindWindow<TForm2>("Form2"), nullptr);
  EXPECT_EQ(ReadTestFile(folder + "/vst.datc"), "not a vault: never read");
  EXPECT_FALSE(ui::ApplicationTerminated());

  // Once the other window has ended, the login goes through and holds the user.
  other_window.lock.Release();
  responder_.boxes.clear();
  std::remove((folder + "/vst.datc").c_str());
  RunSoon([&] {
    EXPECT_TRUE(FindWindow<TForm2>("Form2")->holds_user_lock());
    // While the main window holds the user, any further attempt to take the lock reports kBusy.
    EXPECT_EQ(TakeUserLock(AppPaths(), "ana").outcome, LockAttempt::Outcome::kBusy);
    SendDeleteEvent(FindWindow<TForm2>("Form2")->window());
  });
  PressEntrar();
  EXPECT_TRUE(responder_.boxes.empty());
  ASSERT_NE(FindWindow<TForm2>("Form2"), nullptr);
  EXPECT_EQ(FindWindow<TForm2>("Form2")->store().login_user(), "ana");
}

TEST_F(LoginWindowTest, AMissingConfigFolderEndsTheProgramWithoutALoginWindow) {
  // std::remove deletes a folder only when it is empty, so the users folder goes before the config
  // folder that contains it.
  std::remove(UsersFolder().c_str());
  std::remove(ConfigFolder().c_str());
  StartWindows();
  ASSERT_EQ(responder_.boxes.size(), 1u);
  EXPECT_EQ(responder_.boxes[0].kind, BoxKind::kMessage);
  EXPECT_EQ(responder_.boxes[0].text, "Software dañado, descarguesé una nueva copia.");
  EXPECT_TRUE(ui::ApplicationTerminated());
  EXPECT_EQ(FindWindow<TForm2>("Form2"), nullptr);  // the main window comes with a login
  // The new-user window is still created even though the program ends at once.
  EXPECT_NE(FindWindow<TForm3>("Form3"), nullptr);
  RunApplication();  // ends at once
  EXPECT_FALSE(FindWindow<TForm1>("Form1")->Visible());
}

TEST_F(LoginWindowTest, TheApplicationRunsUntilCerrar) {
  StartWindows();
  // The click is queued so that it runs inside RunApplication's loop, which then returns once
  // "CERRAR" ends the program.
  RunSoon([] {
    EXPECT_TRUE(FindWindow<TForm1>("Form1")->Visible());
    gtk_button_clicked(GTK_BUTTON(FindWindow<TForm1>("Form1")->button_cerrar));
  });
  RunApplication();
  EXPECT_TRUE(ui::ApplicationTerminated());
  EXPECT_FALSE(FindWindow<TForm1>("Form1")->Visible());
}

TEST_F(LoginWindowTest, KeysEnterLogsInFromThePasswordOnlyAndEscapeCloses) {
  AddUser("ana", "uno");
  StartWindows();
  ShowAndWait(FindWindow<TForm1>("Form1")->window());

  // Enter in the list does nothing.
  gtk_widget_grab_focus(FindWindow<TForm1>("Form1")->VST_login);
  // The key goes to the focused list; the check only confirms the event was sent, and the empty
  // box list shows that it had no effect.
  ASSERT_TRUE(gtk_test_widget_send_key(FindWindow<TForm1>("Form1")->VST_login, GDK_KEY_Return,
                                       GdkModifierType(0)));
  DrainEvents(100);
  EXPECT_TRUE(responder_.boxes.empty());

  // Enter in the password field runs the login: here a wrong password.
  gtk_widget_grab_focus(FindWindow<TForm1>("Form1")->ed_password);
  Type("mal");
  ASSERT_TRUE(gtk_test_widget_send_key(FindWindow<TForm1>("Form1")->ed_password, GDK_KEY_Return,
                                       GdkModifierType(0)));
  ASSERT_TRUE(WaitUntil([this] { return !responder_.boxes.empty(); }));
  EXPECT_EQ(responder_.boxes[0].text, "la clave NO es correcta");

  // Escape, wherever the focus is, presses CERRAR.
  gtk_widget_grab_focus(FindWindow<TForm1>("Form1")->VST_login);
  // Escape is sent with the list focused, to show that it closes the program from a field other
  // than the password.
  ASSERT_TRUE(gtk_test_widget_send_key(FindWindow<TForm1>("Form1")->VST_login, GDK_KEY_Escape,
                                       GdkModifierType(0)));
  EXPECT_TRUE(WaitUntil([] { return ui::ApplicationTerminated(); }));
  EXPECT_FALSE(FindWindow<TForm1>("Form1")->Visible());
}

TEST_F(LoginWindowTest, EscapeInThePasswordFieldEndsTheProgram) {
  StartWindows();
  ShowAndWait(FindWindow<TForm1>("Form1")->window());
  gtk_widget_grab_focus(FindWindow<TForm1>("Form1")->ed_password);
  ASSERT_TRUE(gtk_test_widget_send_key(FindWindow<TForm1>("Form1")->ed_password, GDK_KEY_Escape,
                                       GdkModifierType(0)));
  EXPECT_TRUE(WaitUntil([] { return ui::ApplicationTerminated(); }));
}

TEST_F(LoginWindowTest, ARightClickSelectsTheRowUnderThePointer) {
  AddUser("ana", "uno");
  AddUser("beto", "dos");
  StartWindows();
  ShowAndWait(FindWindow<TForm1>("Form1")->window());
  ASSERT_EQ(SelectedName(), FindWindow<TForm1>("Form1")->rows()[0].name);
  // The point is in the list's bin-window coordinates: x = 60, y = 50 + 25 = 75, the middle of the
  // second row if each row is 50 pixels tall.
  SendRightClick(
      FindWindow<TForm1>("Form1")->VST_login,
      gtk_tree_view_get_bin_window(GTK_TREE_VIEW(FindWindow<TForm1>("Form1")->VST_login)), 60,
      50 + 25);  // middle of the second 50-pixel row
  EXPECT_EQ(SelectedName(), FindWindow<TForm1>("Form1")->rows()[1].name);
}

TEST_F(LoginWindowTest, TheNewUserButtonSwapsTheWindows) {
  StartWindows();
  ShowAndWait(FindWindow<TForm1>("Form1")->window());
  // The button is clicked in code; the login window hides at once and the new-user window shows
  // with its name field focused.
  gtk_button_clicked(GTK_BUTTON(FindWindow<TForm1>("Form1")->SpeedButton2));
  EXPECT_FALSE(FindWindow<TForm1>("Form1")->Visible());
  EXPECT_TRUE(FindWindow<TForm3>("Form3")->Visible());
  EXPECT_EQ(gtk_window_get_focus(FindWindow<TForm3>("Form3")->gtk_window()),
            FindWindow<TForm3>("Form3")->ed_name_user);
}

}  // namespace
}  // namespace pivra::test
