// Users in the modern form at the windows: a login derives the key and hands
// it to the main window, and "Cifrado moderno..." upgrades a classic user.
#include <algorithm>
#include <string>
#include <vector>

#include "accounts/modern_settings.h"
#include "accounts/user_unlock.h"
#include "common/file_io.h"
#include "main_window_fixture.h"
#include "ui/app/app_state.h"
#include "ui/app/application.h"
#include "ui/app/startup.h"
#include "ui/windows/login_window.h"
#include "unit/modern_vectors.h"
#include "vault/modern_vault.h"
#include "vault/vault_codec.h"
#include "vault/vault_store.h"

namespace pivra::test {
namespace {

using ui::BoxKind;

// Helpers for a user "ana" kept in the modern form: a restart, a login through the login window
// and a check of the popup's modern-cipher item. Windows are looked up by name each time because a
// restart replaces them.
class ModernFormUiTest : public MainWindowTest {
 protected:
  // The modern vault is vst.datx in the user folder, and its copy has the same name under bak. The
  // tests expect the two files to be equal after each store.
  std::string ModernVault() const { return UserFolder("ana") + "/vst.datx"; }
  std::string ModernBackup() const { return UserFolder("ana") + "/bak/vst.datx"; }

  // A program run of its own, as after the previous one ended.
  void RestartProgram() {
    // Windows are destroyed only after pending actions are cancelled, and events are drained
    // before process and application state are reset. The executable folder is then set back to
    // the test directory, so the new windows read the files the last run left.
    CancelPendingActions();
    DestroyWindows();
    DrainEvents();
    ResetProcessStateForTesting();
    ui::ResetApplicationForTesting();
    SetExecutableFolder(dir_.path());
    StartWindows();
  }

  // Returns the first row index whose name matches. With no match it records a non-fatal failure
  // and returns 0, so the test goes on with row 0; for example, rows "bea", "ana" give 1 for
  // "ana".
  int RowOf(const std::string& user) {
    for (std::size_t i = 0; i < FindWindow<TForm1>("Form1")->rows().size(); ++i) {
      if (FindWindow<TForm1>("Form1")->rows()[i].name == user) return static_cast<int>(i);
    }
    ADD_FAILURE() << "no row for " << user;
    return 0;
  }

  // Logs in through the login window; `check` runs inside the main window's
  // modal loop, which is then closed as a person closes it.
  void LogIn(const std::string& user, const std::string& password,
             const std::function<void()>& check) {
    GtkTreePath* path = gtk_tree_path_new_from_indices(RowOf(user), -1);
    gtk_tree_view_set_cursor(GTK_TREE_VIEW(FindWindow<TForm1>("Form1")->VST_login), path, nullptr,
                             FALSE);
    gtk_tree_path_free(path);
    gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm1>("Form1")->ed_password), password.c_str());
    bool checked = false;
    // Registered before the click, since the click returns only when the main window's modal loop
    // ends. It waits for the store's first activation, runs the checks, then sends a delete event
    // to end that loop. `checked` stays false when no main window appeared, as after a refused
    // password.
    RunWhenShown("Form2", [&] {
      checked = true;
      main_ = FindWindow<TForm2>("Form2");
      EXPECT_TRUE(WaitUntil([this] { return !main_->store().first_activation(); }, 10000));
      check();
      SendDeleteEvent(FindWindow<TForm2>("Form2")->window());
    });
    gtk_button_clicked(GTK_BUTTON(FindWindow<TForm1>("Form1")->button_entrar));
    EXPECT_TRUE(checked);
  }

  // Opens the popup through its button's handler, reads the item's visibility, then pops the menu
  // down so it does not stay open over later steps.
  bool ModernItemShown() {
    main_->SpeedButton7Click();
    const bool shown = gtk_widget_get_visible(main_->modern_cipher_item);
    gtk_menu_popdown(GTK_MENU(main_->PopupMenu1));
    return shown;
  }
};

TEST_F(ModernFormUiTest, AModernUserLogsInWithTheKeyAndTheWrongPasswordIsRefused) {
  const ModernVectors vectors;
  fileio::MakeDirectories(UserFolder("ana") + "/bak");
  WriteTestFile(UserFolder("ana") + "/data.ini", vectors.ini());
  WriteTestFile(ModernVault(), vectors.vault("two_rows").file);
  StartWindows();

  // A wrong password gives one message and leaves data.ini byte for byte as written.
  gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm1>("Form1")->ed_password), "otra");
  gtk_button_clicked(GTK_BUTTON(FindWindow<TForm1>("Form1")->button_entrar));
  ASSERT_EQ(responder_.boxes.size(), 1u);
  EXPECT_EQ(responder_.boxes[0].text, "la clave NO es correcta");
  EXPECT_EQ(ReadTestFile(UserFolder("ana") + "/data.ini"), vectors.ini());
  responder_.boxes.clear();

  LogIn("ana", vectors.ini_password(), [&] {
    EXPECT_EQ(CountText(), "2");
    EXPECT_EQ(ShownServices(),
              (std::vector<std::string>{"Gmail", "https://www.ejemplo.com/login"}));
    // Only the key reached the store; the password was not kept.
    EXPECT_TRUE(main_->store().modern());
    EXPECT_TRUE(main_->store().master_password().empty());
    EXPECT_TRUE(main_->holds_user_lock());
    EXPECT_FALSE(ModernItemShown());
  });
  EXPECT_TRUE(responder_.boxes.empty());
  // Stored again at the close: a fresh nonce, the backup copy beside it.
  const std::string stored = ReadTestFile(ModernVault());
  // The stored file differs from the vectors' file but shares its first 40 bytes. The backup is an
  // exact copy, and no classic vault appeared beside it.
  EXPECT_NE(stored, vectors.vault("two_rows").file);
  EXPECT_EQ(stored.substr(0, 40), vectors.vault("two_rows").file.substr(0, 40));
  EXPECT_EQ(ReadTestFile(ModernBackup()), stored);
  EXPECT_FALSE(fileio::Exists(VaultFile()));
}

// Builds 400 classic entries with non-ASCII bytes in every service, a two-line comment on odd
// indexes and image i % 31, so i = 33 gives image 2 and a comment. The encoded list is written as
// both vault and backup, so the upgrade must remove both.
TEST_F(ModernFormUiTest, CifradoModernoUpgradesSeveralHundredEntriesAndTheNextLoginSeesThem) {
  AddUser("ana", kFixturePassword);
  EntryList list;
  std::vector<std::string> services;
  for (int i = 0; i < 400; ++i) {
    TData d;
    d.servicio = "Servicio " + std::to_string(i) + " \xc3\xb1";
    d.usuario = "usuario" + std::to_string(i);
    d.password = "clave " + std::to_string(i);
    d.comentarios = i % 2 ? "l\xc3\xadnea 1\nl\xc3\xadnea 2" : "";
    d.imagen = i % 31;
    services.push_back(d.servicio);
    list.Append(std::move(d));
  }
  const SecretBytes classic = VaultCodec(Credentials::Classic(kFixturePassword)).Encode(list);
  WriteTestFile(VaultFile(), std::string(classic.begin(), classic.end()));
  WriteTestFile(BackupFile(), std::string(classic.begin(), classic.end()));
  CreateMainWindow(kFixturePassword);
  ShowAndWait(main_->window());
  Activate(main_->window());
  ASSERT_EQ(CountText(), "400");
  EXPECT_TRUE(ModernItemShown());

  // No: nothing changes.
  responder_.Script(GTK_RESPONSE_NO);
  gtk_menu_item_activate(GTK_MENU_ITEM(main_->modern_cipher_item));
  DrainEvents();
  ASSERT_EQ(responder_.boxes.size(), 1u);
  EXPECT_EQ(responder_.boxes[0].kind, BoxKind::kInformationQuestion);
  EXPECT_EQ(responder_.boxes[0].title, "Cifrado moderno");
  EXPECT_NE(responder_.boxes[0].text.find("versiones anteriores de Pivra ya no podr\xc3\xa1n abrir "
                                          "este usuario"),
            std::string::npos);
  EXPECT_EQ(UserFormOf(AppPaths(), "ana"), UserForm::kClassic);
  EXPECT_FALSE(fileio::Exists(ModernVault()));

  // Yes: the files are upgraded while the window stays open.
  responder_.boxes.clear();
  responder_.Script(GTK_RESPONSE_YES);
  gtk_menu_item_activate(GTK_MENU_ITEM(main_->modern_cipher_item));
  DrainEvents();
  // After the clear there are two boxes: the Yes question, then the result box. The result text
  // need only start with the sentence, as rfind at position 0 checks.
  ASSERT_EQ(responder_.boxes.size(), 2u);
  EXPECT_EQ(responder_.boxes[1].kind, BoxKind::kInformation);
  EXPECT_EQ(responder_.boxes[1].text.rfind("Listo: este usuario usa ahora el cifrado moderno.", 0),
            0u);
  EXPECT_EQ(UserFormOf(AppPaths(), "ana"), UserForm::kModern);
  EXPECT_FALSE(fileio::Exists(VaultFile()));
  EXPECT_FALSE(fileio::Exists(BackupFile()));
  EXPECT_TRUE(fileio::Exists(ModernBackup()));
  EXPECT_TRUE(main_->store().modern());
  EXPECT_TRUE(main_->store().master_password().empty());
  EXPECT_FALSE(ModernItemShown());

  // The close stores the list in the modern form (a fresh nonce).
  const std::string upgraded = ReadTestFile(ModernVault());
  // Closing the window ends the application and stores again, so the vault differs from the
  // upgrade's write and the backup equals it.
  SendDeleteEvent(main_->window());
  DrainEvents();
  EXPECT_TRUE(ui::ApplicationTerminated());
  EXPECT_NE(ReadTestFile(ModernVault()), upgraded);
  EXPECT_EQ(ReadTestFile(ModernBackup()), ReadTestFile(ModernVault()));
  EXPECT_FALSE(fileio::Exists(VaultFile()));

  // The next run: the same password at the login window, every entry.
  RestartProgram();
  responder_.boxes.clear();
  // The same password now unlocks the modern files at the login window. The services return in
  // their original order, and entry 399, an odd index, keeps its two-line comment.
  LogIn("ana", kFixturePassword, [&] {
    EXPECT_EQ(CountText(), "400");
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < main_->entries().size(); ++i) {
      shown.push_back(main_->entries().entry(i).servicio);
    }
    EXPECT_EQ(shown, services);
    EXPECT_EQ(main_->entries().entry(399).comentarios, "l\xc3\xadnea 1\nl\xc3\xadnea 2");
  });
  EXPECT_TRUE(responder_.boxes.empty());
}

}  // namespace
}  // namespace pivra::test
