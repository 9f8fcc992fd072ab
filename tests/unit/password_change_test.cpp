// Changing the master password. The user starts from the classic files of
// tools/make_cipher_vectors.py, moved to the modern form; what a change
// leaves is judged by a fresh login with each password, and by the plain
// streams of the vectors inside the new files.
#include "vault/password_change.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "accounts/ini_file.h"
#include "accounts/modern_settings.h"
#include "accounts/user_unlock.h"
#include "accounts/verifier.h"
#include "cipher_vectors.h"
#include "common/file_io.h"
#include "support/temp_dir.h"
#include "vault/disk_version.h"
#include "vault/modern_vault.h"
#include "vault/resealed_copy.h"
#include "vault/vault_store.h"
#include "vault/version_records.h"

namespace pivra {
namespace {

using test::CipherVectors;
using test::ReadTestFile;
using test::TempDir;
using test::WriteTestFile;

const char kOld[] =
    "contrase\xc3\xb1"
    "a\xe2\x82\xac";  // the cipher vectors' password
const char kNew[] = "otra clave \xc3\xb1";
// The smallest limits libsodium accepts: the tests stay quick.
const KdfParams kQuick{kArgon2id13, 1, 8192};

const std::vector<std::string> kVaultServices = {"Gmail", "https://foro.example.pe"};
const std::vector<std::string> kBackupServices = {"Paypal", "Mega"};

class YesPrompts : public VaultPrompts {
 public:
  bool Ask(VaultQuestion, const std::string&) override { return true; }
  void Tell(VaultNotice, const std::string& path) override { shown.push_back("tell " + path); }
  void ReportError(const std::string& message) override { shown.push_back("error " + message); }
  void ReportUnableToCreate(const std::string& path) override { shown.push_back("unable " + path); }
  std::vector<std::string> shown;
};

std::vector<std::string> Services(const EntryList& list) {
  std::vector<std::string> out;
  out.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) out.push_back(list.entry(i).servicio);
  return out;
}

// What a fresh login with `password` shows: the vault, then the backup copy.
struct Login {
  bool logged_in = false;
  std::vector<std::string> vault;
  std::vector<std::string> backup;
  bool operator==(const Login&) const = default;
};

Login LogIn(const Paths& paths, const char* password) {
  std::optional<Credentials> credentials = UnlockUser(paths, "ana", password);
  if (!credentials) return {};
  VaultStore store(paths, "ana", std::move(*credentials));
  YesPrompts prompts;
  EntryList list;
  Login seen{true, {}, {}};
  if (store.OpenVault(list, prompts) == OpenResult::kLoaded && !store.list_from_failed_load()) {
    seen.vault = Services(list);
  }
  if (store.OpenBackupVault(list, prompts) == BackupResult::kLoaded) seen.backup = Services(list);
  return seen;
}

const Login kEverything{true, kVaultServices, kBackupServices};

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

std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    files[e.path().string()] = e.is_regular_file() ? ReadTestFile(e.path().string()) : "<folder>";
  }
  return files;
}

std::vector<std::string> Leftovers(const Paths& paths) {
  std::vector<std::string> found;
  for (const std::string& folder : {paths.user_folder("ana"), paths.backup_folder("ana")}) {
    for (const std::string& name : fileio::NamesIn(folder)) {
      if (name.ends_with(".nueva")) found.push_back(name);
    }
  }
  return found;
}

VersionId IdOf(const std::string& bytes) {
  return VersionIdOf({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
}

unsigned FileMode(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

int RefuseWritesOf(const char* suffix, const std::string& target) {
  return target.ends_with(suffix) ? ENOSPC : 0;
}

class PasswordChangeTest : public ::testing::Test {
 protected:
  void SetUp() override { LayOut(paths_); }
  void TearDown() override { fileio::SetWriteFaultHookForTesting(nullptr); }

  // A modern user "ana" under kOld: the vectors' two rows in the vault, two
  // others in the backup copy, and a setting of its own in data.ini.
  void LayOut(const Paths& paths) const {
    fileio::MakeDirectories(paths.backup_folder("ana"));
    WriteTestFile(paths.settings_file("ana"), "[settings]\ntux=" + MakeVerifier(kOld) + "\n");
    WriteTestFile(paths.vault_file("ana"), vectors_.vault("two_rows").cipher);
    WriteTestFile(paths.backup_vault_file("ana"), vectors_.vault("backup_rows").cipher);
    ASSERT_TRUE(
        UpgradeUser(paths, "ana", Secret(kOld), DeriveKeys(kOld, kQuick, NewSalt())).upgraded());
    IniFile ini = IniFile::Load(paths.settings_file("ana"));
    ini.WriteString("ventana", "izquierda", "120");
    ini.Save(paths.settings_file("ana"));
  }

  static PasswordChangeResult Change(const Paths& paths, const char* from, const char* to) {
    std::optional<Credentials> current = UnlockUser(paths, "ana", from);
    EXPECT_TRUE(current.has_value());
    if (!current) return {PasswordChangeStatus::kOutdated, "", {}};
    return ChangeMasterPassword(paths, "ana", *current,
                                KeysForNewPassword(to, current->key().params));
  }

  std::string vault() const { return paths_.modern_vault_file("ana"); }
  std::string backup() const { return paths_.modern_backup_vault_file("ana"); }
  const std::string& Plain(const char* name) const { return vectors_.vault(name).plain; }

  TempDir dir_;
  Paths paths_{dir_.path()};
  CipherVectors vectors_;
};

TEST_F(PasswordChangeTest, OnlyTheNewPasswordLogsInAndEveryEntryIsThere) {
  const std::string old_vault = ReadTestFile(vault());
  std::optional<Credentials> old_login = UnlockUser(paths_, "ana", kOld);
  ASSERT_TRUE(old_login.has_value());

  const PasswordChangeResult result = Change(paths_, kOld, kNew);
  ASSERT_EQ(result.status, PasswordChangeStatus::kChanged) << PasswordChangeMessage(result);

  EXPECT_EQ(LogIn(paths_, kNew), kEverything);
  EXPECT_EQ(LogIn(paths_, kOld), Login{});
  const std::optional<Credentials> login = UnlockUser(paths_, "ana", kNew);
  ASSERT_TRUE(login.has_value());
  EXPECT_EQ(Unsealed(vault(), login->key()), Plain("two_rows"));
  EXPECT_EQ(Unsealed(backup(), login->key()), Plain("backup_rows"));
  for (const std::string& path : {vault(), backup()}) EXPECT_EQ(FileMode(path), 0600u) << path;
  EXPECT_TRUE(Leftovers(paths_).empty());

  // The same limits, a fresh salt; the rest of data.ini as it was.
  EXPECT_EQ(login->key().params, kQuick);
  EXPECT_NE(login->key().salt, old_login->key().salt);
  EXPECT_EQ(IniFile::Load(paths_.settings_file("ana")).ReadString("ventana", "izquierda", ""),
            "120");

  // The new vault's record names the old one: a later merge finds their base.
  const VersionRecords records(paths_.backup_folder("ana"), *login);
  const std::string stored = ReadTestFile(vault());
  EXPECT_EQ(records.ParentsOf(IdOf(stored)), (std::vector<VersionId>{IdOf(old_vault)}));

  // A second change from the session that logged in before the first.
  const auto before = Snapshot(dir_.path());
  const PasswordChangeResult stale =
      ChangeMasterPassword(paths_, "ana", *old_login, KeysForNewPassword("tercera", kQuick));
  EXPECT_EQ(stale.status, PasswordChangeStatus::kOutdated);
  EXPECT_EQ(Snapshot(dir_.path()), before);
}

// The copies a sync tool left beside the vault are merged under the old key,
// which alone opens them; one that does not open stays and is named.
TEST_F(PasswordChangeTest, ConflictCopiesAreMergedBeforeTheChange) {
  const std::string folder = paths_.user_folder("ana") + "/";
  WriteTestFile(dir_.path() + "backup.datc", vectors_.vault("backup_rows").cipher);
  EntryList theirs;
  ReadVaultFile(dir_.path() + "backup.datc", kOld, theirs);
  const SecretBytes sealed = SealVault(theirs, UnlockUser(paths_, "ana", kOld)->key());
  const std::string merged = folder + "vst.datx.conflicto-20261214-101010";
  WriteTestFile(merged, std::string(sealed.begin(), sealed.end()));
  const std::string foreign = folder + "vst (conflicted copy 2026-12-14 101010).datx";
  WriteTestFile(foreign, "not a vault");

  const PasswordChangeResult result = Change(paths_, kOld, kNew);
  ASSERT_EQ(result.status, PasswordChangeStatus::kChanged) << PasswordChangeMessage(result);
  EXPECT_EQ(result.copies_left, (std::vector<std::string>{foreign}));

  Login all = kEverything;
  all.vault = {"Gmail", "https://foro.example.pe", "Paypal", "Mega"};
  all.backup = all.vault;
  EXPECT_EQ(LogIn(paths_, kNew), all);
  EXPECT_FALSE(fileio::Exists(merged));
  EXPECT_EQ(ReadTestFile(foreign), "not a vault");
  // The vault as it was before the merge, kept in the backup folder: under
  // the new key too.
  const VaultKey key = UnlockUser(paths_, "ana", kNew)->key();
  std::vector<std::string> kept;
  for (const std::string& name : fileio::NamesIn(paths_.backup_folder("ana"))) {
    if (name.starts_with("vst.datx.antes-de-combinar-")) kept.push_back(name);
  }
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(Unsealed(paths_.backup_folder("ana") + "/" + kept[0], key), Plain("two_rows"));
}

// Every write of a change refused in turn: before data.ini takes the new key
// nothing changes; from then on the new password sees every entry.
TEST_F(PasswordChangeTest, AFailureAtAnyWriteLeavesOnePasswordWithEveryEntry) {
  static std::vector<std::string> writes;
  static std::size_t refused_write = 0;
  fileio::SetWriteFaultHookForTesting([](const std::string& target, std::size_t offset) {
    if (offset == 0) writes.push_back(target);
    return 0;
  });
  ASSERT_TRUE(Change(paths_, kOld, kNew).changed());
  fileio::SetWriteFaultHookForTesting(nullptr);
  const std::vector<std::string> clean_run = writes;
  ASSERT_GE(clean_run.size(), 5u);

  std::size_t unchanged = 0;
  std::size_t pending = 0;
  for (refused_write = 0; refused_write < clean_run.size(); ++refused_write) {
    SCOPED_TRACE(clean_run[refused_write]);
    TempDir dir;
    const Paths paths(dir.path());
    LayOut(paths);
    const auto before = Snapshot(dir.path());
    writes.clear();
    fileio::SetWriteFaultHookForTesting([](const std::string& target, std::size_t offset) {
      if (offset != 0) return 0;
      writes.push_back(target);
      return writes.size() == refused_write + 1 ? ENOSPC : 0;
    });
    const PasswordChangeResult result = Change(paths, kOld, kNew);
    fileio::SetWriteFaultHookForTesting(nullptr);
    if (result.changed()) {
      EXPECT_EQ(LogIn(paths, kNew), kEverything);
      EXPECT_EQ(LogIn(paths, kOld), Login{});
      pending += result.status == PasswordChangeStatus::kChangedPending ? 1 : 0;
    } else {
      EXPECT_NE(PasswordChangeMessage(result).find("La clave maestra no cambi"), std::string::npos);
      EXPECT_EQ(Snapshot(dir.path()), before);
      EXPECT_EQ(LogIn(paths, kOld), kEverything);
      ++unchanged;
    }
  }
  EXPECT_GE(unchanged, 3u);  // each new file and data.ini
  EXPECT_EQ(pending, 2u);    // the vault and its backup copy put in place
}

// data.ini has the new key, the old files are still in place: what a change
// killed (or refused) after its switch leaves. The new password reads the
// re-sealed copies until a store replaces the files; the copies left by a
// change cut short before its switch are never read.
TEST_F(PasswordChangeTest, BetweenTheSwitchAndTheReplacementTheNewPasswordSeesEverything) {
  fileio::SetWriteFaultHookForTesting([](const std::string& target, std::size_t) {
    return RefuseWritesOf("/ana/vst.datx", target) | RefuseWritesOf("/bak/vst.datx", target);
  });
  const PasswordChangeResult result = Change(paths_, kOld, kNew);
  fileio::SetWriteFaultHookForTesting(nullptr);
  ASSERT_EQ(result.status, PasswordChangeStatus::kChangedPending);
  EXPECT_NE(PasswordChangeMessage(result).find(vault()), std::string::npos);
  EXPECT_EQ(Leftovers(paths_), (std::vector<std::string>{"vst.datx.nueva", "vst.datx.nueva"}));
  EXPECT_EQ(LogIn(paths_, kNew), kEverything);
  EXPECT_EQ(LogIn(paths_, kOld), Login{});

  // A third password from there: the earlier change is finished first.
  ASSERT_EQ(Change(paths_, kNew, "tercera").status, PasswordChangeStatus::kChanged);
  EXPECT_EQ(LogIn(paths_, "tercera"), kEverything);
  EXPECT_TRUE(Leftovers(paths_).empty());

  // Again cut short after the switch; the next store puts the list in place.
  fileio::SetWriteFaultHookForTesting([](const std::string& target, std::size_t) {
    return RefuseWritesOf("/ana/vst.datx", target) | RefuseWritesOf("/bak/vst.datx", target);
  });
  ASSERT_EQ(Change(paths_, "tercera", kNew).status, PasswordChangeStatus::kChangedPending);
  fileio::SetWriteFaultHookForTesting(nullptr);
  {
    VaultStore store(paths_, "ana", std::move(*UnlockUser(paths_, "ana", kNew)));
    EntryList list;
    YesPrompts prompts;
    ASSERT_EQ(store.OpenVault(list, prompts), OpenResult::kLoaded);
    TData steam;
    steam.servicio = "Steam";
    list.Append(steam);
    ASSERT_EQ(store.SaveVault(list, prompts), SaveResult::kDone);
    EXPECT_TRUE(prompts.shown.empty()) << prompts.shown.front();
  }
  EXPECT_TRUE(Leftovers(paths_).empty());
  const std::vector<std::string> with_steam = {"Gmail", "https://foro.example.pe", "Steam"};
  EXPECT_EQ(LogIn(paths_, kNew), (Login{true, with_steam, with_steam}));

  // Copies under a key data.ini never took (a change killed before its
  // switch) are passed over, and the next change removes them.
  const DerivedKeys never = DeriveKeys("nunca", kQuick, NewSalt());
  EntryList one;
  TData only;
  only.servicio = "Solo en la copia";
  one.Append(only);
  const SecretBytes sealed = SealVault(one, never.vault);
  for (const std::string& path : {vault(), backup()}) {
    WriteTestFile(ResealedCopyOf(path), std::string(sealed.begin(), sealed.end()));
  }
  EXPECT_EQ(LogIn(paths_, kNew), (Login{true, with_steam, with_steam}));
  ASSERT_EQ(Change(paths_, kNew, kOld).status, PasswordChangeStatus::kChanged);
  EXPECT_EQ(LogIn(paths_, kOld), (Login{true, with_steam, with_steam}));
  EXPECT_TRUE(Leftovers(paths_).empty());
}

// A classic user's change is the move to the modern form under the new
// password; the classic files are read with the old one.
TEST_F(PasswordChangeTest, AClassicUserMovesToTheModernFormWithTheNewPassword) {
  TempDir dir;
  const Paths paths(dir.path());
  fileio::MakeDirectories(paths.backup_folder("ana"));
  WriteTestFile(paths.settings_file("ana"), "[settings]\ntux=" + MakeVerifier(kOld) + "\n");
  WriteTestFile(paths.vault_file("ana"), vectors_.vault("two_rows").cipher);
  WriteTestFile(paths.backup_vault_file("ana"), vectors_.vault("backup_rows").cipher);
  const std::optional<Credentials> classic = UnlockUser(paths, "ana", kOld);
  ASSERT_TRUE(classic.has_value());
  EXPECT_EQ(
      ChangeMasterPassword(paths, "ana", *classic, DeriveKeys(kNew, kQuick, NewSalt())).status,
      PasswordChangeStatus::kNotModern);

  const DerivedKeys keys = DeriveKeys(kNew, kQuick, NewSalt());
  const UpgradeResult result = ChangeClassicPassword(paths, "ana", Secret(kOld), keys);
  ASSERT_TRUE(result.upgraded()) << UpgradeFailureMessage(result);
  EXPECT_EQ(LogIn(paths, kNew), kEverything);
  EXPECT_EQ(LogIn(paths, kOld), Login{});
  EXPECT_FALSE(VerifyPassword(paths, "ana", kOld));  // what an earlier installation sees
  const VaultKey key = UnlockUser(paths, "ana", kNew)->key();
  EXPECT_EQ(Unsealed(paths.modern_vault_file("ana"), key), Plain("two_rows"));
  EXPECT_EQ(Unsealed(paths.modern_backup_vault_file("ana"), key), Plain("backup_rows"));
}

}  // namespace
}  // namespace pivra
