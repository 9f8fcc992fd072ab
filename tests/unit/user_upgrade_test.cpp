// Upgrading a user to the modern form, and the vault store of a modern user.
// Classic files come from tools/make_cipher_vectors.py; the modern files are
// checked by opening them with the key (whose derivation is checked against
// tools/make_modern_vectors.py in modern_form_test.cpp) and by tools/ in the
// command-line tests.
#include "vault/user_upgrade.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "accounts/modern_settings.h"
#include "accounts/user_unlock.h"
#include "accounts/verifier.h"
#include "cipher_vectors.h"
#include "common/file_io.h"
#include "support/temp_dir.h"
#include "vault/modern_vault.h"
#include "vault/vault_store.h"

namespace pivra {
namespace {

using test::CipherVectors;
using test::ReadTestFile;
using test::TempDir;
using test::WriteTestFile;

const char kPassword[] =
    "contrase\xc3\xb1"
    "a\xe2\x82\xac";  // the cipher vectors' password
// The smallest limits libsodium accepts: the tests stay quick.
const KdfParams kQuick{kArgon2id13, 1, 8192};

// Records every question and report; questions get `answer`.
class RecordingPrompts : public VaultPrompts {
 public:
  explicit RecordingPrompts(bool answer = false) : answer_(answer) {}
  bool Ask(VaultQuestion question, const std::string& path) override {
    shown.push_back("ask: " + std::to_string(static_cast<int>(question)) + " " + path);
    return answer_;
  }
  void Tell(VaultNotice notice, const std::string& path) override {
    shown.push_back(notice == VaultNotice::kVaultLeftAsIs ? kLeftAsIs : "tell: copy " + path);
  }
  void ReportError(const std::string& message) override { shown.push_back("error: " + message); }
  void ReportUnableToCreate(const std::string& path) override {
    shown.push_back("error: unable to create " + path);
  }
  static constexpr const char* kLeftAsIs = "tell: vault left as is";
  std::vector<std::string> shown;

 private:
  bool answer_;
};

std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    files[e.path().string()] = e.is_regular_file() ? ReadTestFile(e.path().string()) : "<folder>";
  }
  return files;
}

unsigned FileMode(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// The plain stream inside a modern file, or the error's message.
std::string Unsealed(const std::string& path, const VaultKey& key) {
  std::string bytes = ReadTestFile(path);
  try {
    auto plain =
        UnsealVaultInPlace({reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()}, key);
    return std::string(reinterpret_cast<const char*>(plain.data()), plain.size());
  } catch (const VaultTamperedError& e) {
    return e.what();
  }
}

std::vector<std::string> Services(const EntryList& list) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < list.size(); ++i) out.push_back(list.entry(i).servicio);
  return out;
}

int RefuseWritesOf(const char* suffix, const std::string& target) {
  return target.ends_with(suffix) ? ENOSPC : 0;
}

class UserUpgradeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fileio::MakeDirectories(paths_.backup_folder("ana"));
    WriteTestFile(ini(), "[settings]\ntux=" + MakeVerifier(kPassword) + "\n");
    keys_ = DeriveKeys(kPassword, kQuick, NewSalt());
  }
  void TearDown() override { fileio::SetWriteFaultHookForTesting(nullptr); }

  std::string ini() const { return paths_.settings_file("ana"); }
  std::string vault() const { return paths_.vault_file("ana"); }
  std::string backup() const { return paths_.backup_vault_file("ana"); }
  std::string plain() const { return paths_.vault_plain_file("ana"); }
  std::string backup_plain() const { return paths_.backup_plain_file("ana"); }
  std::string modern() const { return paths_.modern_vault_file("ana"); }
  std::string modern_backup() const { return paths_.modern_backup_vault_file("ana"); }
  const test::VaultVector& V(const char* name) const { return vectors_.vault(name); }

  UpgradeResult Upgrade() { return UpgradeUser(paths_, "ana", Secret(kPassword), keys_); }

  VaultStore ModernLogin() const {
    std::optional<Credentials> credentials = UnlockUser(paths_, "ana", kPassword);
    EXPECT_TRUE(credentials && credentials->modern());
    return VaultStore(paths_, "ana", std::move(*credentials));
  }

  TempDir dir_;
  Paths paths_{dir_.path()};
  CipherVectors vectors_;
  DerivedKeys keys_;
};

TEST_F(UserUpgradeTest, ConvertsTheVaultAndTheBackupAsTheyAreAndRemovesTheOldFiles) {
  WriteTestFile(vault(), V("two_rows").cipher);
  WriteTestFile(backup(), V("backup_rows").cipher);
  WriteTestFile(plain(), V("empty").plain);
  WriteTestFile(backup_plain(), "old plain backup");
  // Left by an earlier upgrade killed before its switch, readable by others.
  WriteTestFile(modern(), "stale");
  ::chmod(modern().c_str(), 0644);

  const UpgradeResult result = Upgrade();
  ASSERT_TRUE(result.upgraded()) << UpgradeFailureMessage(result);

  // The streams inside are today's, byte for byte, each from its own file.
  EXPECT_EQ(Unsealed(modern(), keys_.vault), V("two_rows").plain);
  EXPECT_EQ(Unsealed(modern_backup(), keys_.vault), V("backup_rows").plain);
  EXPECT_EQ(FileMode(modern()), 0600u);
  EXPECT_EQ(FileMode(modern_backup()), 0600u);
  for (const std::string& gone : {vault(), backup(), plain(), backup_plain()}) {
    EXPECT_FALSE(fileio::Exists(gone)) << gone;
  }

  // data.ini: no tux, the parameters, salt and check value of the keys.
  const IniFile settings = IniFile::Load(ini());
  EXPECT_EQ(settings.ReadString("settings", "tux", "none"), "none");
  EXPECT_FALSE(VerifyPassword(paths_, "ana", kPassword));  // what an earlier installation sees
  const std::optional<ModernSettings> read = ReadModernSettings(settings);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->params, kQuick);
  EXPECT_EQ(read->salt, keys_.vault.salt);
  EXPECT_EQ(read->check, keys_.check);

  // The next login: the same password, every entry, and the backup.
  VaultStore store = ModernLogin();
  EXPECT_TRUE(store.modern());
  EXPECT_TRUE(store.master_password().empty());
  EntryList list;
  RecordingPrompts prompts(true);
  ASSERT_EQ(store.OpenVault(list, prompts), OpenResult::kLoaded);
  EXPECT_EQ(Services(list), (std::vector<std::string>{"Gmail", "https://foro.example.pe"}));
  ASSERT_EQ(store.OpenBackupVault(list, prompts), BackupResult::kLoaded);
  EXPECT_EQ(Services(list), (std::vector<std::string>{"Paypal", "Mega"}));
  EXPECT_FALSE(UnlockUser(paths_, "ana", "otra").has_value());

  EXPECT_EQ(Upgrade().status, UpgradeStatus::kAlreadyModern);
}

TEST_F(UserUpgradeTest, AnOldPlainFileOrNoVaultAtAllIsConvertedToo) {
  WriteTestFile(plain(), V("two_rows").plain);
  ASSERT_TRUE(Upgrade().upgraded());
  EXPECT_EQ(Unsealed(modern(), keys_.vault), V("two_rows").plain);
  EXPECT_FALSE(fileio::Exists(modern_backup()));
  EXPECT_FALSE(fileio::Exists(plain()));

  TempDir other;
  const Paths paths(other.path());
  fileio::MakeDirectories(paths.user_folder("bea"));
  WriteTestFile(paths.settings_file("bea"), "[settings]\ntux=" + MakeVerifier("b") + "\n");
  ASSERT_TRUE(
      UpgradeUser(paths, "bea", Secret("b"), DeriveKeys("b", kQuick, NewSalt())).upgraded());
  EXPECT_EQ(Unsealed(paths.modern_vault_file("bea"), UnlockUser(paths, "bea", "b")->key()),
            V("empty").plain);
}

TEST_F(UserUpgradeTest, TodaysParametersAndAFreshSaltForEachUpgrade) {
  const DerivedKeys a = NewModernKeys(kPassword);
  const DerivedKeys b = NewModernKeys(kPassword);
  EXPECT_EQ(a.vault.params, DefaultKdfParams());
  EXPECT_NE(a.vault.salt, b.vault.salt);
  EXPECT_NE(a.check, b.check);
}

// Whatever stops the upgrade before data.ini is replaced leaves every file as
// it was.
TEST_F(UserUpgradeTest, AFailureBeforeTheSwitchChangesNothing) {
  struct Case {
    const char* name;
    std::string vault_bytes;
    std::string backup_bytes;
    int (*fault)(const std::string&, std::size_t);
    UpgradeStatus expected;
  };
  const std::string other_password = V("empty_other_password").cipher;
  const Case cases[] = {
      {"damaged vault", V("two_rows").cipher.substr(0, 40), "", nullptr,
       UpgradeStatus::kUnreadable},
      {"backup under another password", V("two_rows").cipher, other_password, nullptr,
       UpgradeStatus::kUnreadable},
      {"vst.datx refused", V("two_rows").cipher, V("backup_rows").cipher,
       [](const std::string& t, std::size_t) { return RefuseWritesOf("/ana/vst.datx", t); },
       UpgradeStatus::kNotWritten},
      {"bak/vst.datx refused", V("two_rows").cipher, V("backup_rows").cipher,
       [](const std::string& t, std::size_t) { return RefuseWritesOf("/bak/vst.datx", t); },
       UpgradeStatus::kNotWritten},
      {"data.ini refused", V("two_rows").cipher, V("backup_rows").cipher,
       [](const std::string& t, std::size_t) { return RefuseWritesOf("/data.ini", t); },
       UpgradeStatus::kNotWritten},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteTestFile(vault(), c.vault_bytes);
    if (c.backup_bytes.empty()) {
      fileio::DeleteFile(backup());
    } else {
      WriteTestFile(backup(), c.backup_bytes);
    }
    const auto before = Snapshot(dir_.path());
    fileio::SetWriteFaultHookForTesting(c.fault);
    const UpgradeResult result = Upgrade();
    fileio::SetWriteFaultHookForTesting(nullptr);
    EXPECT_EQ(result.status, c.expected);
    EXPECT_NE(UpgradeFailureMessage(result).find("No se cambi\xc3\xb3 nada."), std::string::npos);
    EXPECT_EQ(Snapshot(dir_.path()), before);
  }
}

// Old files left beside a modern user's go once they are known to be in the
// modern vault (the upgrade's records say which it came from); a classic
// vault the key cannot read, and nothing says was merged, stays.
// A vault that is a link into another folder (a synced one, say): the
// modern file is written beside the link's target and the new link points
// to it; the RC4 target goes. Weak copies beside the vault that open with the
// password are merged in and removed; one that does not stays.
TEST_F(UserUpgradeTest, ALinkedVaultIsUpgradedWhereItsTargetLivesAndWeakCopiesGo) {
  const std::string sync = dir_.path() + "sync";
  fileio::MakeDirectories(sync);
  WriteTestFile(sync + "/vst.datc", V("two_rows").cipher);
  ASSERT_EQ(::symlink("../../../sync/vst.datc", vault().c_str()), 0);
  const std::string folder = paths_.user_folder("ana") + "/";
  WriteTestFile(folder + "vst.datc.conflicto-20261214-101010", V("backup_rows").cipher);
  WriteTestFile(folder + "vst.sync-conflict-20261214-101010-OKQLSGV.datc", V("two_rows").cipher);
  const std::string foreign = folder + "vst (conflicted copy 2026-12-14 101010).datc";
  WriteTestFile(foreign, V("empty_other_password").cipher);
  WriteTestFile(paths_.backup_folder("ana") + "/vst.datc.antes-de-combinar-20261214-101010",
                V("backup_rows").cipher);

  const UpgradeResult result = Upgrade();
  ASSERT_TRUE(result.upgraded()) << UpgradeFailureMessage(result);
  EXPECT_EQ(fileio::LinkText(modern()), "../../../sync/vst.datx");
  EXPECT_TRUE(fileio::Exists(sync + "/vst.datx"));
  EXPECT_EQ(FileMode(sync + "/vst.datx"), 0600u);
  EXPECT_FALSE(fileio::Exists(sync + "/vst.datc"));
  EXPECT_EQ(fileio::LinkText(vault()), std::nullopt);
  EXPECT_EQ(fileio::Examine(vault()), fileio::PathState::kAbsent);
  std::vector<std::string> left;
  for (const std::string& name : fileio::NamesIn(folder)) {
    if (name.find(".datc") != std::string::npos) left.push_back(name);
  }
  EXPECT_EQ(left, (std::vector<std::string>{"vst (conflicted copy 2026-12-14 101010).datc"}));
  EXPECT_EQ(ReadTestFile(foreign), V("empty_other_password").cipher);
  // The dated copy before a merge, sealed under the same date.
  const std::string dated =
      paths_.backup_folder("ana") + "/vst.datx.antes-de-combinar-20261214-101010";
  EXPECT_EQ(Unsealed(dated, keys_.vault), V("backup_rows").plain);
  EXPECT_FALSE(
      fileio::Exists(paths_.backup_folder("ana") + "/vst.datc.antes-de-combinar-20261214-101010"));

  VaultStore store = ModernLogin();
  EntryList list;
  RecordingPrompts prompts;
  ASSERT_EQ(store.OpenVault(list, prompts), OpenResult::kLoaded);
  EXPECT_EQ(Services(list),
            (std::vector<std::string>{"Gmail", "https://foro.example.pe", "Paypal", "Mega"}));
  // Stored again: through the link, which stays a link.
  TData steam;
  steam.servicio = "Steam";
  list.Append(steam);
  ASSERT_EQ(store.SaveVault(list, prompts), SaveResult::kDone);
  EXPECT_EQ(fileio::LinkText(modern()), "../../../sync/vst.datx");
}

TEST_F(UserUpgradeTest, AModernStoreTakesAFreshNonceAndRemovesLeftoverOldFiles) {
  WriteTestFile(vault(), V("two_rows").cipher);
  ASSERT_TRUE(Upgrade().upgraded());
  // What an upgrade killed after its switch leaves behind, and an unknown
  // classic backup.
  WriteTestFile(vault(), V("two_rows").cipher);
  WriteTestFile(backup(), V("backup_rows").cipher);
  WriteTestFile(plain(), V("empty").plain);
  WriteTestFile(backup_plain(), "old");
  const std::string upgraded = ReadTestFile(modern());

  VaultStore store = ModernLogin();
  EntryList list;
  RecordingPrompts prompts;
  ASSERT_EQ(store.OpenVault(list, prompts), OpenResult::kLoaded);
  EXPECT_EQ(store.vault_file(), modern());
  EXPECT_EQ(store.backup_vault_file(), modern_backup());
  TData added;
  added.servicio = "Steam";
  list.Append(added);
  ASSERT_EQ(store.SaveVault(list, prompts), SaveResult::kDone);
  EXPECT_TRUE(prompts.shown.empty());

  for (const std::string& gone : {vault(), plain(), backup_plain()}) {
    EXPECT_FALSE(fileio::Exists(gone)) << gone;
  }
  EXPECT_EQ(ReadTestFile(backup()), V("backup_rows").cipher);
  const std::string stored = ReadTestFile(modern());
  EXPECT_EQ(ReadTestFile(modern_backup()), stored);
  EXPECT_EQ(stored.substr(0, 40), upgraded.substr(0, 40));    // same parameters and salt
  EXPECT_NE(stored.substr(40, 24), upgraded.substr(40, 24));  // a fresh nonce
  EXPECT_EQ(FileMode(modern()), 0600u);

  VaultStore again = ModernLogin();
  EntryList reopened;
  ASSERT_EQ(again.OpenVault(reopened, prompts), OpenResult::kLoaded);
  EXPECT_EQ(Services(reopened),
            (std::vector<std::string>{"Gmail", "https://foro.example.pe", "Steam"}));
}

TEST_F(UserUpgradeTest, ATamperedModernVaultIsAFailedLoadAndIsNeverOverwritten) {
  WriteTestFile(vault(), V("two_rows").cipher);
  WriteTestFile(backup(), V("backup_rows").cipher);
  ASSERT_TRUE(Upgrade().upgraded());
  for (const std::string& path : {modern(), modern_backup()}) {
    std::string bytes = ReadTestFile(path);
    bytes[bytes.size() / 2] ^= 0x20;
    WriteTestFile(path, bytes);
  }
  const auto before = Snapshot(dir_.path());
  const std::string tampered = "error: " + std::string(kVaultTampered);

  VaultStore store = ModernLogin();
  EntryList list;
  RecordingPrompts prompts(true);
  EXPECT_EQ(store.OpenVault(list, prompts), OpenResult::kFailed);
  EXPECT_EQ(prompts.shown, (std::vector<std::string>{tampered}));
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(store.first_activation());
  EXPECT_TRUE(store.list_from_failed_load());
  EXPECT_EQ(store.OpenBackupVault(list, prompts), BackupResult::kFailed);
  EXPECT_EQ(prompts.shown.back(), tampered);
  EXPECT_EQ(store.SaveVault(list, prompts), SaveResult::kDone);
  EXPECT_EQ(prompts.shown.back(), RecordingPrompts::kLeftAsIs);
  EXPECT_EQ(Snapshot(dir_.path()), before);
}

TEST_F(UserUpgradeTest, AModernUserWithOnlyOldFormFilesIsNotOverwrittenByAnEmptyList) {
  WriteTestFile(vault(), V("two_rows").cipher);
  ASSERT_TRUE(Upgrade().upgraded());
  // vst.datx gone by hand, vst.datc put back: the key cannot read it.
  fileio::DeleteFile(modern());
  WriteTestFile(vault(), V("two_rows").cipher);
  const auto before = Snapshot(dir_.path());

  VaultStore store = ModernLogin();
  EntryList list;
  RecordingPrompts prompts;
  EXPECT_EQ(store.OpenVault(list, prompts), OpenResult::kLoaded);
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(store.list_from_failed_load());
  EXPECT_EQ(store.SaveVault(list, prompts), SaveResult::kDone);
  EXPECT_EQ(prompts.shown, (std::vector<std::string>{RecordingPrompts::kLeftAsIs}));
  EXPECT_EQ(Snapshot(dir_.path()), before);
}

// "Cifrado moderno..." upgrades the files under the open store: the list
// shown is then stored in the new form, and the files the upgrade wrote are
// not taken for another program's change.
TEST_F(UserUpgradeTest, TheOpenStoreUpgradedGoesOnInTheModernForm) {
  WriteTestFile(vault(), V("two_rows").cipher);
  WriteTestFile(backup(), V("backup_rows").cipher);
  VaultStore store(paths_, "ana", Secret(kPassword));
  EntryList list;
  RecordingPrompts prompts;
  ASSERT_EQ(store.OpenVault(list, prompts), OpenResult::kLoaded);
  TData added;
  added.servicio = "Steam";
  list.Append(added);

  const UpgradeResult result = store.UpgradeToModern();
  ASSERT_TRUE(result.upgraded()) << UpgradeFailureMessage(result);
  EXPECT_TRUE(store.modern());
  EXPECT_TRUE(store.master_password().empty());
  EXPECT_EQ(store.vault_file(), modern());
  EXPECT_EQ(store.UpgradeToModern().status, UpgradeStatus::kAlreadyModern);
  ASSERT_EQ(store.SaveVault(list, prompts), SaveResult::kDone);
  EXPECT_TRUE(prompts.shown.empty());
  for (const std::string& gone : {vault(), backup()}) EXPECT_FALSE(fileio::Exists(gone)) << gone;

  VaultStore again = ModernLogin();
  EntryList reopened;
  ASSERT_EQ(again.OpenVault(reopened, prompts), OpenResult::kLoaded);
  EXPECT_EQ(Services(reopened),
            (std::vector<std::string>{"Gmail", "https://foro.example.pe", "Steam"}));
}

// The upgrade converts what is on disk; the list as loaded is then merged
// with it. Nothing tells of a common earlier list, so nothing is removed.
TEST_F(UserUpgradeTest, AVaultChangedOnDiskBeforeTheUpgradeIsMergedIn) {
  WriteTestFile(vault(), V("two_rows").cipher);
  VaultStore store(paths_, "ana", Secret(kPassword));
  EntryList list;
  RecordingPrompts prompts;
  ASSERT_EQ(store.OpenVault(list, prompts), OpenResult::kLoaded);
  // Another program stores the vault while the window is open.
  WriteTestFile(vault(), V("backup_rows").cipher);

  ASSERT_TRUE(store.UpgradeToModern().upgraded());
  ASSERT_EQ(store.SaveVault(list, prompts), SaveResult::kDone);
  EXPECT_TRUE(prompts.shown.empty());
  VaultStore again = ModernLogin();
  EntryList reopened;
  ASSERT_EQ(again.OpenVault(reopened, prompts), OpenResult::kLoaded);
  EXPECT_EQ(Services(reopened),
            (std::vector<std::string>{"Gmail", "https://foro.example.pe", "Paypal", "Mega"}));
}

// A classic user goes through the new login check and the store without a
// byte of its folder changing beyond what today's store writes.
TEST_F(UserUpgradeTest, AClassicUserIsLeftByteForByteAsToday) {
  WriteTestFile(vault(), V("two_rows").cipher);
  WriteTestFile(backup(), V("backup_rows").cipher);
  const auto before = Snapshot(dir_.path());
  std::optional<Credentials> credentials = UnlockUser(paths_, "ana", kPassword);
  ASSERT_TRUE(credentials.has_value());
  EXPECT_FALSE(credentials->modern());
  EXPECT_EQ(UserFormOf(paths_, "ana"), UserForm::kClassic);

  VaultStore store(paths_, "ana", std::move(*credentials));
  EXPECT_FALSE(store.modern());
  EntryList list;
  RecordingPrompts prompts;
  ASSERT_EQ(store.OpenVault(list, prompts), OpenResult::kLoaded);
  ASSERT_EQ(store.SaveVault(list, prompts), SaveResult::kDone);
  // The unchanged list stored again: the same RC4 bytes, the backup refreshed
  // from them, and the small record a later merge compares with.
  auto expected = before;
  expected[backup()] = V("two_rows").cipher;
  auto now = Snapshot(dir_.path());
  const std::size_t records = std::erase_if(now, [](const auto& file) {
    return std::regex_search(file.first, std::regex(R"(/bak/vst-[0-9a-f]{32}-[0-9a-f]{8}\.rec$)"));
  });
  EXPECT_EQ(records, 1u);
  EXPECT_EQ(now, expected);
  EXPECT_TRUE(prompts.shown.empty());
}

}  // namespace
}  // namespace pivra
