// The new-user window: refusals keep the fields, success refreshes the login
// list, cancel and the desktop's close give the login window back.
#include <gdk/gdkkeysyms.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <regex>

#include "ui/app/app_state.h"
#include "ui/app/application.h"
#include "ui/main_window/main_window.h"
#include "ui/windows/login_window.h"
#include "ui/windows/new_user_window.h"
#include "ui_harness.h"

namespace pivra::test {
namespace {

using ui::BoxKind;

// Returns true whenever stat succeeds, so a directory counts as existing. Any stat error, not only
// a missing path, gives false.
bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

class NewUserWindowTest : public UiTest {
 protected:
  // Every test starts with the login window shown and SpeedButton2 pressed. After that, the tests
  // expect the new-user window visible and the login window hidden.
  void SetUp() override {
    UiTest::SetUp();
    StartWindows();
    ShowAndWait(FindWindow<TForm1>("Form1")->window());
    gtk_button_clicked(GTK_BUTTON(FindWindow<TForm1>("Form1")->SpeedButton2));
  }
  void Fill(const char* name, const char* password, const char* repeated) {
    gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm3>("Form3")->ed_name_user), name);
    gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm3>("Form3")->ed_crear_pass), password);
    gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm3>("Form3")->ed_repita_pass), repeated);
  }
  // Returns the three field texts in the same order as Fill's arguments, so a case can be compared
  // directly with what it typed.
  std::vector<std::string> Fields() {
    std::vector<std::string> texts;
    for (GtkWidget* w :
         {FindWindow<TForm3>("Form3")->ed_name_user, FindWindow<TForm3>("Form3")->ed_crear_pass,
          FindWindow<TForm3>("Form3")->ed_repita_pass}) {
      texts.emplace_back(gtk_entry_get_text(GTK_ENTRY(w)));
    }
    return texts;
  }
  void PressCrear() {
    gtk_button_clicked(GTK_BUTTON(FindWindow<TForm3>("Form3")->SB_crear_usuario));
  }
  bool AnyRowSelected() {
    return gtk_tree_selection_count_selected_rows(gtk_tree_view_get_selection(
               GTK_TREE_VIEW(FindWindow<TForm1>("Form1")->VST_login))) > 0;
  }
  std::string Caption() { return gtk_window_get_title(FindWindow<TForm1>("Form1")->gtk_window()); }
};

// Tries each empty field in turn, then a repeat that differs only in case. Each must give one
// plain message parented to the new-user window, keep every field as typed, keep that window up
// with the login window hidden, and create no folder.
TEST_F(NewUserWindowTest, RefusalsKeepTheFieldsAndCreateNothing) {
  const struct {
    const char* name;
    const char* password;
    const char* repeated;
    const char* message;
  } cases[] = {
      {"", "clave", "clave", "Tienes que llenar todos los campos"},
      {"eva", "", "clave", "Tienes que llenar todos los campos"},
      {"eva", "clave", "", "Tienes que llenar todos los campos"},
      {"eva", "clave", "Clave", "Las contraseñas no coinciden"},
  };
  for (const auto& c : cases) {
    // Cleared on each pass so the count covers just this press.
    responder_.boxes.clear();
    Fill(c.name, c.password, c.repeated);
    PressCrear();
    ASSERT_EQ(responder_.boxes.size(), 1u) << c.message;
    EXPECT_EQ(responder_.boxes[0].kind, BoxKind::kMessage);
    EXPECT_EQ(responder_.boxes[0].text, c.message);
    EXPECT_EQ(responder_.boxes[0].parent, FindWindow<TForm3>("Form3")->gtk_window());
    EXPECT_EQ(Fields(), (std::vector<std::string>{c.name, c.password, c.repeated}));
    EXPECT_TRUE(FindWindow<TForm3>("Form3")->Visible());
    EXPECT_FALSE(FindWindow<TForm1>("Form1")->Visible());
    EXPECT_FALSE(Exists(UserFolder("eva")));
  }
  // Correcting the one wrong field is enough.
  gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm3>("Form3")->ed_repita_pass), "clave");
  // Only the repeat left by the last case, "Clave", was wrong; with it set to "clave", the user is
  // created and the window hides.
  PressCrear();
  EXPECT_TRUE(Exists(UserFolder("eva") + "/data.ini"));
  EXPECT_FALSE(FindWindow<TForm3>("Form3")->Visible());
}

TEST_F(NewUserWindowTest, SuccessRefreshesTheListWithNoneSelectedAndEmptiesTheFields) {
  AddUser("ana", "uno");  // after the login window's scan: not listed yet
  ASSERT_EQ(FindWindow<TForm1>("Form1")->rows().size(), 0u);
  // Text typed in the login window before creating; the test expects it emptied afterwards.
  gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm1>("Form1")->ed_password), "resto");
  Fill("eva", "clave eva", "clave eva");
  PressCrear();

  EXPECT_TRUE(responder_.boxes.empty());
  EXPECT_FALSE(FindWindow<TForm3>("Form3")->Visible());
  EXPECT_TRUE(FindWindow<TForm1>("Form1")->Visible());
  // Two rows are expected: "ana", made after the first scan, and "eva", which shows the list was
  // read again. No row is selected, the new-user fields and the login password are empty, and a
  // bak folder exists.
  ASSERT_EQ(FindWindow<TForm1>("Form1")->rows().size(), 2u);
  EXPECT_EQ(Caption(), "4");
  EXPECT_FALSE(AnyRowSelected());
  EXPECT_EQ(Fields(), (std::vector<std::string>{"", "", ""}));
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(FindWindow<TForm1>("Form1")->ed_password)), "");
  EXPECT_TRUE(Exists(UserFolder("eva") + "/bak"));
  const std::string ini = ReadTestFile(UserFolder("eva") + "/data.ini");
  // data.ini must hold only the settings section and one key. Its value is 54 base64-alphabet
  // characters plus "==", 56 characters in all.
  EXPECT_TRUE(std::regex_match(ini, std::regex("\\[settings\\]\ntux=[A-Za-z0-9+/]{54}==\n")))
      << ini;
  EXPECT_FALSE(ui::ApplicationTerminated());
}

TEST_F(NewUserWindowTest, ANameThatIsAlreadyAUserIsRefusedAndItsFileKept) {
  // A name already in use gives one plain message and leaves that user's data.ini and the typed
  // fields untouched.
  AddUser("ana", "uno");
  const std::string ini_before = ReadTestFile(UserFolder("ana") + "/data.ini");
  Fill("ana", "otra", "otra");
  PressCrear();
  ASSERT_EQ(responder_.boxes.size(), 1u);
  EXPECT_EQ(responder_.boxes[0].kind, BoxKind::kMessage);
  EXPECT_EQ(ReadTestFile(UserFolder("ana") + "/data.ini"), ini_before);
  EXPECT_EQ(Fields(), (std::vector<std::string>{"ana", "otra", "otra"}));
  EXPECT_TRUE(FindWindow<TForm3>("Form3")->Visible());
}

TEST_F(NewUserWindowTest, ASettingsFileThatCannotBeWrittenShowsTheSystemError) {
  // rmdir succeeds only on an empty folder, and a file put in its place makes creating the user's
  // folder beneath it fail with ENOTDIR. The error box text must be exactly the system's message
  // for that code, with fields and windows unchanged.
  ASSERT_EQ(::rmdir(UsersFolder().c_str()), 0);
  WriteTestFile(UsersFolder(), "a file where the users folder should be");  // ENOTDIR
  Fill("eva", "clave", "clave");
  PressCrear();
  ASSERT_EQ(responder_.boxes.size(), 1u);
  EXPECT_EQ(responder_.boxes[0].kind, BoxKind::kError);
  EXPECT_EQ(responder_.boxes[0].text, std::strerror(ENOTDIR));
  EXPECT_EQ(Fields(), (std::vector<std::string>{"eva", "clave", "clave"}));
  EXPECT_TRUE(FindWindow<TForm3>("Form3")->Visible());
  EXPECT_FALSE(FindWindow<TForm1>("Form1")->Visible());
}

// CERRAR and the desktop's close do the same: nothing stored, fields emptied,
// the login window back without a refreshed list.
TEST_F(NewUserWindowTest, CancelAndDesktopCloseGiveTheLoginWindowBack) {
  // The first pass uses CERRAR, the second the desktop's close, reopening the window when it is
  // hidden. A user added by hand in each pass shows the list is not read again, since the caption
  // keeps its value although a new folder exists.
  for (bool by_desktop : {false, true}) {
    if (!FindWindow<TForm3>("Form3")->Visible())
      gtk_button_clicked(GTK_BUTTON(FindWindow<TForm1>("Form1")->SpeedButton2));
    ShowAndWait(FindWindow<TForm3>("Form3")->window());
    Fill("eva", "clave", "clave");
    AddUser(by_desktop ? "hecho2" : "hecho1", "x");  // made by hand meanwhile
    if (by_desktop) {
      SendDeleteEvent(FindWindow<TForm3>("Form3")->window());
    } else {
      gtk_button_clicked(GTK_BUTTON(FindWindow<TForm3>("Form3")->SB_close));
    }
    EXPECT_FALSE(FindWindow<TForm3>("Form3")->Visible()) << by_desktop;
    // Because the window is only hidden, the next pass reopens the same window.
    EXPECT_TRUE(GTK_IS_WINDOW(FindWindow<TForm3>("Form3")->window()));  // hidden, not destroyed
    EXPECT_TRUE(FindWindow<TForm1>("Form1")->Visible());
    EXPECT_EQ(Fields(), (std::vector<std::string>{"", "", ""}));
    EXPECT_FALSE(Exists(UserFolder("eva")));
    EXPECT_EQ(Caption(), "2");  // the list was not refreshed
    EXPECT_FALSE(ui::ApplicationTerminated());
  }
  EXPECT_TRUE(responder_.boxes.empty());
}

TEST_F(NewUserWindowTest, EnterAndEscapeDoNothing) {
  ShowAndWait(FindWindow<TForm3>("Form3")->window());
  Fill("eva", "clave", "clave");
  for (GtkWidget* field :
       {FindWindow<TForm3>("Form3")->ed_name_user, FindWindow<TForm3>("Form3")->ed_crear_pass,
        FindWindow<TForm3>("Form3")->ed_repita_pass}) {
    gtk_widget_grab_focus(field);
    // Both keys go to each field in turn. The ASSERT checks only that each key was sent; the
    // checks after the loop show the keys did nothing.
    ASSERT_TRUE(gtk_test_widget_send_key(field, GDK_KEY_Return, GdkModifierType(0)));
    ASSERT_TRUE(gtk_test_widget_send_key(field, GDK_KEY_Escape, GdkModifierType(0)));
  }
  // Lets any delayed reaction to the keys run before the checks.
  DrainEvents(150);
  EXPECT_FALSE(Exists(UserFolder("eva")));
  EXPECT_TRUE(FindWindow<TForm3>("Form3")->Visible());
  EXPECT_EQ(Fields(), (std::vector<std::string>{"eva", "clave", "clave"}));
  EXPECT_TRUE(responder_.boxes.empty());
  // The buttons never take the focus: typing stays in the fields.
  EXPECT_FALSE(gtk_widget_get_can_focus(FindWindow<TForm3>("Form3")->SB_crear_usuario));
  EXPECT_FALSE(gtk_widget_get_can_focus(FindWindow<TForm3>("Form3")->SB_close));
}

TEST_F(NewUserWindowTest, ACreatedUserCanLogIn) {
  Fill("eva", "clave eva", "clave eva");
  PressCrear();
  ASSERT_EQ(FindWindow<TForm1>("Form1")->rows().size(), 1u);
  GtkTreePath* first = gtk_tree_path_new_first();
  gtk_tree_view_set_cursor(GTK_TREE_VIEW(FindWindow<TForm1>("Form1")->VST_login), first, nullptr,
                           FALSE);
  gtk_tree_path_free(first);
  gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm1>("Form1")->ed_password), "clave eva");
  // Queued before the click, because the click returns only when the main window closes. The
  // delete event ends it; then the store names "eva" as the login user and the application has
  // ended.
  RunSoon([] { SendDeleteEvent(FindWindow<TForm2>("Form2")->window()); });
  gtk_button_clicked(GTK_BUTTON(FindWindow<TForm1>("Form1")->button_entrar));
  ASSERT_NE(FindWindow<TForm2>("Form2"), nullptr);
  EXPECT_EQ(FindWindow<TForm2>("Form2")->store().login_user(), "eva");
  EXPECT_TRUE(ui::ApplicationTerminated());
  EXPECT_TRUE(responder_.boxes.empty());
}

}  // namespace
}  // namespace pivra::test
