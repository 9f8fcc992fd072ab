// A session's store across a change of the master password it made itself:
// it goes on under the new key, and a list the change merged conflict
// copies into is loaded anew. What the files hold is read back by a fresh
// login with each password.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "accounts/user_unlock.h"
#include "accounts/verifier.h"
#include "common/file_io.h"
#include "support/temp_dir.h"
#include "vault/modern_vault.h"
#include "vault/password_change.h"
#include "vault/user_upgrade.h"
#include "vault/vault_store.h"

namespace pivra {
namespace {

using test::TempDir;
using test::WriteTestFile;

constexpr char kOld[] = "clave de ana";
constexpr char kNew[] = "clave nueva \xc3\xb1";
constexpr char kThird[] = "tercera clave";
// The smallest limits libsodium accepts: the tests stay quick.
const KdfParams kQuick{kArgon2id13, 1, 8192};

// Yes to every question; anything told or reported is recorded.
class Prompts : public VaultPrompts {
 public:
  bool Ask(VaultQuestion, const std::string&) override { return true; }
  void Tell(VaultNotice, const std::string& path) override { shown.push_back("tell " + path); }
  void ReportError(const std::string& message) override { shown.push_back("error " + message); }
  void ReportUnableToCreate(const std::string& path) override { shown.push_back("unable " + path); }
  std::optional<Secret> AskMasterPassword() override {
    shown.emplace_back("password asked");
    return std::nullopt;
  }
  std::vector<std::string> shown;
};

EntryList ListOf(const std::vector<std::string>& services) {
  EntryList list;
  for (const std::string& name : services) {
    TData d;
    d.servicio = name;
    d.password = "p";
    list.Append(std::move(d));
  }
  return list;
}

std::vector<std::string> Services(const EntryList& list) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < list.size(); ++i) out.push_back(list.entry(i).servicio);
  return out;
}

void Delete(EntryList& list, const std::string& servicio) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    list.SetSelected(i, list.entry(i).servicio == servicio);
  }
  list.DeleteSelected();
}

class StorePasswordTest : public ::testing::Test {
 protected:
  // A modern user "ana" under kOld whose vault holds Gmail and Banco.
  void SetUp() override {
    fileio::MakeDirectories(paths_.backup_folder("ana"));
    WriteTestFile(paths_.settings_file("ana"), "[settings]\ntux=" + MakeVerifier(kOld) + "\n");
    VaultStore classic(paths_, "ana", Credentials::Classic(kOld));
    EntryList list;
    ASSERT_EQ(classic.OpenVault(list, prompts_), OpenResult::kLoaded);
    list = ListOf({"Gmail", "Banco"});
    ASSERT_EQ(classic.SaveVault(list, prompts_), SaveResult::kDone);
    ASSERT_TRUE(
        UpgradeUser(paths_, "ana", Secret(kOld), DeriveKeys(kOld, kQuick, NewSalt())).upgraded());
  }

  // The vault a fresh login with `password` shows; nullopt when it does not
  // log in.
  std::optional<std::vector<std::string>> LogIn(const char* password) const {
    std::optional<Credentials> login = UnlockUser(paths_, "ana", password);
    if (!login) return std::nullopt;
    VaultStore store(paths_, "ana", std::move(*login));
    EntryList list;
    Prompts prompts;
    EXPECT_EQ(store.OpenVault(list, prompts), OpenResult::kLoaded);
    EXPECT_FALSE(store.list_from_failed_load());
    return Services(list);
  }

  TempDir dir_;
  Paths paths_{dir_.path()};
  Prompts prompts_;
};

TEST_F(StorePasswordTest, TheSessionGoesOnUnderTheNewKeyAndLoadsWhatTheChangeMerged) {
  VaultStore store(paths_, "ana", std::move(*UnlockUser(paths_, "ana", kOld)));
  EntryList list;
  ASSERT_EQ(store.OpenVault(list, prompts_), OpenResult::kLoaded);
  list.Append(ListOf({"Steam"}).entry(0));
  ASSERT_EQ(store.SaveVault(list, prompts_), SaveResult::kDone);

  PasswordChangeResult result = store.ChangePassword(KeysForNewPassword(kNew, kQuick));
  ASSERT_EQ(result.status, PasswordChangeStatus::kChanged) << PasswordChangeMessage(result);
  EXPECT_FALSE(store.first_activation());  // the list is what the vault holds
  EXPECT_EQ(LogIn(kOld), std::nullopt);
  // The next store writes under the new key and asks nothing; a deletion
  // made after the change holds.
  Delete(list, "Gmail");
  ASSERT_EQ(store.SaveVault(list, prompts_), SaveResult::kDone);
  EXPECT_TRUE(prompts_.shown.empty()) << prompts_.shown.front();
  EXPECT_EQ(LogIn(kNew), (std::vector<std::string>{"Banco", "Steam"}));

  // A sync tool left a copy under the key now in use: the next change merges
  // it first, and the session loads the merged list.
  const SecretBytes sealed =
      SealVault(ListOf({"Banco", "Steam", "Paypal"}), UnlockUser(paths_, "ana", kNew)->key());
  WriteTestFile(paths_.user_folder("ana") + "/vst.datx.conflicto-20261214-101010",
                std::string(sealed.begin(), sealed.end()));
  result = store.ChangePassword(KeysForNewPassword(kThird, kQuick));
  ASSERT_EQ(result.status, PasswordChangeStatus::kChanged) << PasswordChangeMessage(result);
  ASSERT_TRUE(store.first_activation());
  ASSERT_EQ(store.OpenVault(list, prompts_), OpenResult::kLoaded);
  EXPECT_EQ(Services(list), (std::vector<std::string>{"Banco", "Steam", "Paypal"}));
  list.Append(ListOf({"Más"}).entry(0));
  ASSERT_EQ(store.SaveVault(list, prompts_), SaveResult::kDone);
  EXPECT_TRUE(prompts_.shown.empty()) << prompts_.shown.front();
  EXPECT_EQ(LogIn(kNew), std::nullopt);
  EXPECT_EQ(LogIn(kThird), (std::vector<std::string>{"Banco", "Steam", "Paypal", "Más"}));
}

// A change that does not happen leaves the session as it was.
TEST_F(StorePasswordTest, AFailedChangeLeavesTheSessionUnderTheOldKey) {
  VaultStore store(paths_, "ana", std::move(*UnlockUser(paths_, "ana", kOld)));
  EntryList list;
  ASSERT_EQ(store.OpenVault(list, prompts_), OpenResult::kLoaded);
  // Another program changed the password meanwhile.
  ASSERT_TRUE(ChangeMasterPassword(paths_, "ana", *UnlockUser(paths_, "ana", kOld),
                                   KeysForNewPassword(kNew, kQuick))
                  .changed());
  const PasswordChangeResult result = store.ChangePassword(KeysForNewPassword(kThird, kQuick));
  EXPECT_EQ(result.status, PasswordChangeStatus::kOutdated);
  EXPECT_EQ(LogIn(kThird), std::nullopt);
  EXPECT_EQ(LogIn(kNew), (std::vector<std::string>{"Gmail", "Banco"}));
  // Its next store still finds data.ini's key is not its own.
  list.Append(ListOf({"Steam"}).entry(0));
  ASSERT_EQ(store.SaveVault(list, prompts_), SaveResult::kDone);
  EXPECT_EQ(prompts_.shown, (std::vector<std::string>{"password asked"}));
}

}  // namespace
}  // namespace pivra
