// Closing the main window after another computer stored the vault (a sync
// tool brought it): the lists are merged and the user told; a vault these
// credentials cannot read is asked about instead (Yes the default, the new
// file named). At login, copies a sync tool left beside the vault are offered
// for merging. The vaults put on disk are fixtures of the independent writer,
// or lists encrypted here and read back by another route.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "main_window_fixture.h"
#include "ui/app/application.h"
#include "ui/kit/vault_prompts.h"
#include "ui/kit/widgets.h"
#include "vault/vault_cipher.h"
#include "vault/vault_store.h"
#include "vault/vault_stream.h"

namespace pivra::test {
namespace {

using ui::BoxKind;

constexpr const char* kSyncthingCopy = "vst.sync-conflict-20261214-162146-OKQLSGV.datc";

TData Named(std::string servicio, std::string usuario, std::string password) {
  TData d;
  d.servicio = std::move(servicio);
  d.usuario = std::move(usuario);
  d.password = std::move(password);
  return d;
}

// The bytes of a classic vault holding `list` under `password`.
std::string Encrypted(const EntryList& list, const std::string& password) {
  const SecretBytes bytes = EncryptVault(WriteVaultStream(list), password);
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

class VaultConflictTest : public MainWindowTest {
 protected:
  std::string Fixture() const {
    return ReadTestFile(SourcePath("tests/fixtures/main_window_vault.datc"));
  }
  // Another program stores the vault as sync tools do: a new file renamed
  // over the old one.
  void StoreElsewhere(const std::string& bytes) {
    WriteTestFile(VaultFile() + ".sync", bytes);
    ASSERT_EQ(std::rename((VaultFile() + ".sync").c_str(), VaultFile().c_str()), 0);
  }
  std::vector<std::string> ConflictCopies() const {
    std::vector<std::string> paths;
    for (const auto& e : std::filesystem::directory_iterator(UserFolder("ana"))) {
      if (e.path().filename().string().starts_with("vst.datc.conflicto-")) {
        paths.push_back(e.path().string());
      }
    }
    std::sort(paths.begin(), paths.end());
    return paths;
  }
  // The fixture's list as the independent writer stored it.
  EntryList FixtureList() const {
    const std::string bytes = Fixture();
    const SecretBytes plain =
        DecryptVault(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()),
                     kFixturePassword);
    EntryList list;
    ReadVaultStream(plain, list);
    return list;
  }
  std::vector<std::string> Services(const EntryList& list) const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < list.size(); ++i) out.push_back(list.entry(i).servicio);
    return out;
  }
  // Opens the window on no vault and adds one entry, as the add dialog would.
  TForm2& OpenWithOneNewEntry() {
    TForm2& w = OpenMainWindow(kFixturePassword, /*with_vault=*/false);
    TData steam;
    steam.servicio = "Steam";
    steam.password = "s";
    w.entries().Append(std::move(steam));
    return w;
  }
};

// Another computer added an entry while this window deleted one: both hold,
// the user is told, and the vault as it was is kept dated in the backup folder.
TEST_F(VaultConflictTest, AVaultStoredElsewhereIsMergedWhenTheWindowCloses) {
  TForm2& w = OpenMainWindow();
  SelectRows({0});
  responder_.Script(GTK_RESPONSE_YES);
  w.DeleteSelectedEntries();  // Gmail
  EntryList elsewhere = FixtureList();
  elsewhere.Append(Named("Steam", "jugador", "s"));
  const std::string stored_elsewhere = Encrypted(elsewhere, kFixturePassword);
  StoreElsewhere(stored_elsewhere);
  SendDeleteEvent(w.window());

  ASSERT_EQ(responder_.boxes.size(), 2u);
  const ui::BoxRecord& box = responder_.boxes[1];
  EXPECT_EQ(box.kind, BoxKind::kInformation);
  EXPECT_NE(box.text.find("1 entradas llegaron de la otra copia y 0 se quitaron"),
            std::string::npos)
      << box.text;
  std::vector<std::string> expected(kFixtureServices.begin() + 1, kFixtureServices.end());
  expected.push_back("Steam");
  EXPECT_EQ(ServicesInVault(VaultFile(), kFixturePassword), expected);
  EXPECT_EQ(ReadTestFile(BackupFile()), ReadTestFile(VaultFile()));
  std::vector<std::string> dated;
  for (const auto& e : std::filesystem::directory_iterator(UserFolder("ana") + "/bak")) {
    if (e.path().filename().string().starts_with("vst.datc.antes-de-combinar-")) {
      dated.push_back(e.path().string());
    }
  }
  ASSERT_EQ(dated.size(), 1u);
  EXPECT_EQ(ReadTestFile(dated[0]), stored_elsewhere);
  EXPECT_TRUE(ConflictCopies().empty());
  EXPECT_TRUE(ui::ApplicationTerminated());
}

// One entry edited on both sides: both versions stay, named in the message
// and selected in the list.
TEST_F(VaultConflictTest, AnEntryEditedOnBothSidesIsKeptTwiceAndSelected) {
  TForm2& w = OpenMainWindow();
  TData here = w.entries().entry(1);
  here.password = "cambiada aquí";
  w.entries().SetEntry(1, here);
  EntryList elsewhere = FixtureList();
  TData there = elsewhere.entry(1);
  there.comentarios = "cambiada allá";
  elsewhere.SetEntry(1, there);
  StoreElsewhere(Encrypted(elsewhere, kFixturePassword));
  SendDeleteEvent(w.window());

  ASSERT_EQ(responder_.boxes.size(), 1u);
  EXPECT_NE(responder_.boxes[0].text.find("dos versiones"), std::string::npos);
  EXPECT_NE(responder_.boxes[0].text.find("\n    Facebook (" + here.usuario + ")"),
            std::string::npos)
      << responder_.boxes[0].text;
  std::vector<std::string> expected = kFixtureServices;
  expected.push_back("Facebook");
  EXPECT_EQ(ServicesInVault(VaultFile(), kFixturePassword), expected);
  std::vector<std::size_t> selected;
  for (std::size_t i = 0; i < w.entries().size(); ++i) {
    if (w.entries().row(i).selected) selected.push_back(i);
  }
  EXPECT_EQ(selected, (std::vector<std::size_t>{1, kFixtureServices.size()}));
}

// At login: a copy that Syncthing made of the vault (and of the backup) is
// offered for merging; Yes (the default) merges it, stores the list at once
// and removes the copies.
TEST_F(VaultConflictTest, ACopyLeftBySyncIsMergedAtLogin) {
  AddUser("ana", kFixturePassword);
  WriteTestFile(VaultFile(), Fixture());
  EntryList copy = FixtureList();
  copy.Append(Named("Steam", "jugador", "s"));
  const std::string copy_path = UserFolder("ana") + "/" + kSyncthingCopy;
  WriteTestFile(copy_path, Encrypted(copy, kFixturePassword));
  const std::string backup_copy = UserFolder("ana") + "/bak/" + kSyncthingCopy;
  WriteTestFile(backup_copy, Fixture());
  responder_.Script(GTK_RESPONSE_YES);
  CreateMainWindow(kFixturePassword);
  ShowAndWait(main_->window());
  Activate(main_->window());

  ASSERT_EQ(responder_.boxes.size(), 2u);
  EXPECT_EQ(responder_.boxes[0].kind, BoxKind::kConfirmation);
  EXPECT_EQ(responder_.boxes[0].buttons, (std::vector<std::string>{"Sí", "No"}));
  EXPECT_EQ(responder_.boxes[0].text,
            ui::VaultQuestionText(VaultQuestion::kMergeConflictCopies, "1"));
  EXPECT_TRUE(responder_.boxes[0].text.ends_with("; ¿combinarla ahora?"));
  EXPECT_NE(responder_.boxes[1].text.find("1 entradas llegaron"), std::string::npos);
  std::vector<std::string> expected = kFixtureServices;
  expected.push_back("Steam");
  EXPECT_EQ(Services(main_->entries()), expected);
  EXPECT_EQ(ServicesInVault(VaultFile(), kFixturePassword), expected);
  EXPECT_FALSE(fileio::Exists(copy_path));
  EXPECT_FALSE(fileio::Exists(backup_copy));
  EXPECT_EQ(CountText(), "6");
}

TEST_F(VaultConflictTest, NoLeavesTheCopiesAsTheyAre) {
  AddUser("ana", kFixturePassword);
  WriteTestFile(VaultFile(), Fixture());
  const std::string copy_path = UserFolder("ana") + "/vst (conflicted copy 2026-12-14 162146).datc";
  WriteTestFile(copy_path, Encrypted(EntryList(), kFixturePassword));
  responder_.Script(GTK_RESPONSE_NO);
  CreateMainWindow(kFixturePassword);
  ShowAndWait(main_->window());
  Activate(main_->window());
  ASSERT_EQ(responder_.boxes.size(), 1u);
  EXPECT_EQ(ReadTestFile(VaultFile()), Fixture());
  EXPECT_TRUE(fileio::Exists(copy_path));
}

// "Archivos" > "Combinar con archivo...": the file chosen is merged and the
// list stored at once; a file that does not open with this password changes
// nothing and says so.
TEST_F(VaultConflictTest, TheMenuMergesAChosenFile) {
  TForm2& w = OpenMainWindow();
  EXPECT_STREQ(ui::AccessibleName(w.merge_item), "Combinar con archivo...");
  EntryList other = FixtureList();
  other.Append(Named("Steam", "jugador", "s"));
  const std::string path = UserFolder("ana") + "/../otra.datc";
  WriteTestFile(path, Encrypted(other, kFixturePassword));
  responder_.Script(GTK_RESPONSE_ACCEPT, path);
  gtk_menu_item_activate(GTK_MENU_ITEM(w.merge_item));

  ASSERT_EQ(responder_.boxes.size(), 2u);
  EXPECT_EQ(responder_.boxes[0].kind, BoxKind::kOpenFile);
  EXPECT_EQ(responder_.boxes[0].title, "Combinar con archivo");
  EXPECT_EQ(responder_.boxes[0].buttons, (std::vector<std::string>{"Cancelar", "Combinar"}));
  EXPECT_EQ(responder_.boxes[0].text, UserFolder("ana"));
  EXPECT_NE(responder_.boxes[1].text.find("1 entradas llegaron de la otra copia"),
            std::string::npos);
  std::vector<std::string> expected = kFixtureServices;
  expected.push_back("Steam");
  EXPECT_EQ(Services(w.entries()), expected);
  EXPECT_EQ(ServicesInVault(VaultFile(), kFixturePassword), expected);
  EXPECT_EQ(CountText(), "6");

  // The same again: nothing new. Then a file under another password.
  responder_.Script(GTK_RESPONSE_ACCEPT, path);
  gtk_menu_item_activate(GTK_MENU_ITEM(w.merge_item));
  ASSERT_EQ(responder_.boxes.size(), 4u);
  EXPECT_NE(responder_.boxes[3].text.find("ya tenía todo"), std::string::npos);
  WriteTestFile(path, Encrypted(other, "otra clave"));
  const std::string stored = ReadTestFile(VaultFile());
  responder_.Script(GTK_RESPONSE_ACCEPT, path);
  gtk_menu_item_activate(GTK_MENU_ITEM(w.merge_item));
  ASSERT_EQ(responder_.boxes.size(), 6u);
  EXPECT_EQ(responder_.boxes[5].text, ui::VaultNoticeText(VaultNotice::kFileNotMerged, path));
  EXPECT_EQ(ReadTestFile(VaultFile()), stored);
  // Cancelled: nothing at all.
  responder_.Script(GTK_RESPONSE_CANCEL);
  gtk_menu_item_activate(GTK_MENU_ITEM(w.merge_item));
  EXPECT_EQ(responder_.boxes.size(), 7u);
}

// A vault another computer stored under another password cannot be merged:
// Yes, the default, keeps what is on disk and puts this session's list in
// the new file the question names.
TEST_F(VaultConflictTest, YesKeepsTheVaultOnDiskAndStoresTheListBesideIt) {
  TForm2& w = OpenWithOneNewEntry();
  StoreElsewhere(Encrypted(FixtureList(), "otra clave"));
  responder_.Script(GTK_RESPONSE_YES);
  SendDeleteEvent(w.window());

  ASSERT_EQ(responder_.boxes.size(), 1u);
  const ui::BoxRecord& box = responder_.boxes[0];
  EXPECT_EQ(box.kind, BoxKind::kConfirmation);
  EXPECT_EQ(box.buttons, (std::vector<std::string>{"Sí", "No"}));  // the first is the default
  EXPECT_EQ(box.parent, w.gtk_window());
  const std::vector<std::string> copies = ConflictCopies();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(box.text, ui::VaultQuestionText(VaultQuestion::kStoreConflictCopy, copies[0]));
  EXPECT_EQ(ServicesInVault(copies[0], kFixturePassword), (std::vector<std::string>{"Steam"}));
  EXPECT_EQ(ServicesInVault(VaultFile(), "otra clave"), kFixtureServices);
  EXPECT_FALSE(fileio::Exists(BackupFile()));
  EXPECT_TRUE(ui::ApplicationTerminated());
}

TEST_F(VaultConflictTest, NoStoresThisSessionsListOverTheVault) {
  TForm2& w = OpenWithOneNewEntry();
  StoreElsewhere(Encrypted(FixtureList(), "otra clave"));
  responder_.Script(GTK_RESPONSE_NO);
  SendDeleteEvent(w.window());
  ASSERT_EQ(responder_.boxes.size(), 1u);
  EXPECT_TRUE(ConflictCopies().empty());
  EXPECT_EQ(ServicesInVault(VaultFile(), kFixturePassword), (std::vector<std::string>{"Steam"}));
  EXPECT_EQ(ReadTestFile(BackupFile()), ReadTestFile(VaultFile()));
  EXPECT_TRUE(ui::ApplicationTerminated());
}

// A box closed without an answer takes the safe way: nothing on disk is lost.
TEST_F(VaultConflictTest, AQuestionClosedWithoutAnAnswerKeepsBoth) {
  TForm2& w = OpenMainWindow();
  SelectRows({0});
  responder_.Script(GTK_RESPONSE_YES);
  w.DeleteSelectedEntries();
  StoreElsewhere(Fixture().substr(0, 64));  // a sync cut short
  const std::string on_disk = ReadTestFile(VaultFile());
  responder_.Script(GTK_RESPONSE_DELETE_EVENT);
  SendDeleteEvent(w.window());
  ASSERT_EQ(responder_.boxes.size(), 2u);
  EXPECT_EQ(ReadTestFile(VaultFile()), on_disk);
  ASSERT_EQ(ConflictCopies().size(), 1u);
  std::vector<std::string> expected(kFixtureServices.begin() + 1, kFixtureServices.end());
  EXPECT_EQ(ServicesInVault(ConflictCopies()[0], kFixturePassword), expected);
}

// A window that holds only the key asks for the password in a masked field
// when data.ini carries another key; cancelled, nothing is given.
TEST_F(VaultConflictTest, ThePasswordIsAskedInAMaskedBox) {
  ui::WindowVaultPrompts prompts(nullptr);
  responder_.Script(GTK_RESPONSE_OK, "clave");
  const std::optional<Secret> typed = prompts.AskMasterPassword();
  ASSERT_TRUE(typed.has_value());
  EXPECT_EQ(typed->view(), "clave");
  ASSERT_EQ(responder_.boxes.size(), 1u);
  EXPECT_EQ(responder_.boxes[0].kind, BoxKind::kPasswordInput);
  EXPECT_EQ(responder_.boxes[0].buttons, (std::vector<std::string>{"Aceptar", "Cancelar"}));
  responder_.Script(GTK_RESPONSE_CANCEL, "a medio escribir");
  EXPECT_FALSE(prompts.AskMasterPassword().has_value());
}

}  // namespace
}  // namespace pivra::test
