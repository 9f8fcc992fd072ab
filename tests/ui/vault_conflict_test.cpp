// Closing the main window after another program changed the vault on disk:
// the question (Yes the default, the new file named), and what each answer
// leaves. The vaults put on disk are fixtures of the independent writer.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "main_window_fixture.h"
#include "ui/app/application.h"
#include "ui/kit/vault_prompts.h"
#include "vault/vault_store.h"

namespace pivra::test {
namespace {

using ui::BoxKind;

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

// The vault appeared on disk while the window was open (there was none at the
// login): a change. Yes, the default, keeps what is on disk and puts this
// session's list in the new file the question names.
TEST_F(VaultConflictTest, YesKeepsTheVaultOnDiskAndStoresTheListBesideIt) {
  TForm2& w = OpenWithOneNewEntry();
  StoreElsewhere(Fixture());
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
  EXPECT_EQ(ReadTestFile(VaultFile()), Fixture());
  EXPECT_FALSE(fileio::Exists(BackupFile()));
  EXPECT_TRUE(ui::ApplicationTerminated());
}

TEST_F(VaultConflictTest, NoStoresThisSessionsListOverTheVault) {
  TForm2& w = OpenWithOneNewEntry();
  StoreElsewhere(Fixture());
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

}  // namespace
}  // namespace pivra::test
