// Two sessions of one user on one folder stand for two computers with a sync
// tool between them: what each store finds on disk, merges and leaves. What
// the files hold is read back by a fresh login, and the entries expected are
// written out by hand from the merge rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "accounts/ini_file.h"
#include "accounts/modern_settings.h"
#include "accounts/user_unlock.h"
#include "accounts/verifier.h"
#include "common/file_io.h"
#include "support/temp_dir.h"
#include "vault/password_change.h"
#include "vault/user_upgrade.h"
#include "vault/vault_store.h"

namespace pivra {
namespace {

using test::ReadTestFile;
using test::TempDir;
using test::WriteTestFile;

constexpr char kPassword[] = "clave de ana";
const KdfParams kQuick{kArgon2id13, 1, 8192};

// Answers as a person would who agrees to merge and keeps both when asked;
// records what it is told.
class Prompts : public VaultPrompts {
 public:
  bool Ask(VaultQuestion question, const std::string&) override {
    asked.push_back(question);
    return true;
  }
  void Tell(VaultNotice notice, const std::string&) override { told.push_back(notice); }
  void ReportError(const std::string& message) override { errors.push_back(message); }
  void ReportUnableToCreate(const std::string& path) override { errors.push_back(path); }
  void TellMerged(const MergeReport& report) override { merges.push_back(report); }
  std::optional<DerivedKeys> DeriveKeysFor(const Secret& password, const KdfParams& params,
                                           const Salt& salt) override {
    ++derivations;
    return VaultPrompts::DeriveKeysFor(password, params, salt);
  }
  std::optional<Secret> AskMasterPassword() override {
    ++password_asked;
    if (typed.empty()) return std::nullopt;
    return Secret(typed);
  }
  bool quiet() const { return asked.empty() && told.empty() && errors.empty(); }

  std::vector<VaultQuestion> asked;
  std::vector<VaultNotice> told;
  std::vector<std::string> errors;
  std::vector<MergeReport> merges;
  int derivations = 0;
  int password_asked = 0;
  std::string typed;
};

TData Entry(const std::string& servicio, const std::string& password = "p") {
  TData d;
  d.servicio = servicio;
  d.usuario = "ana";
  d.password = password;
  d.creado = "14/12/2026";
  return d;
}

std::vector<std::string> Services(const EntryList& list) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < list.size(); ++i) out.push_back(list.entry(i).servicio);
  return out;
}

// One computer's window: a login, its list, and what it was asked and told.
struct Session {
  Session(const Paths& paths, Credentials credentials)
      : store(paths, "ana", std::move(credentials)) {
    EXPECT_EQ(store.OpenVault(list, prompts), OpenResult::kLoaded);
  }
  SaveResult Close() { return store.SaveVault(list, prompts); }
  void Add(const std::string& servicio) { list.Append(Entry(servicio)); }
  void Delete(const std::string& servicio) {
    for (std::size_t i = 0; i < list.size(); ++i)
      list.SetSelected(i, list.entry(i).servicio == servicio);
    list.DeleteSelected();
  }
  VaultStore store;
  EntryList list;
  Prompts prompts;
};

class MergeStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fileio::MakeDirectories(paths_.backup_folder("ana"));
    WriteTestFile(paths_.settings_file("ana"), "[settings]\ntux=" + MakeVerifier(kPassword) + "\n");
  }
  Credentials Login() const {
    std::optional<Credentials> credentials = UnlockUser(paths_, "ana", kPassword);
    EXPECT_TRUE(credentials.has_value());
    return std::move(*credentials);
  }
  std::unique_ptr<Session> Open() { return std::make_unique<Session>(paths_, Login()); }
  // What the next login shows.
  std::vector<std::string> OnDisk() {
    Session again(paths_, Login());
    EXPECT_TRUE(again.prompts.quiet());
    return Services(again.list);
  }
  // Stores a first list through a session of its own.
  void Start(const std::vector<std::string>& services) {
    auto s = Open();
    for (const std::string& name : services) s->Add(name);
    ASSERT_EQ(s->Close(), SaveResult::kDone);
  }
  std::vector<std::string> Named(const std::string& folder, const std::string& start) const {
    std::vector<std::string> names;
    for (const std::string& name : fileio::NamesIn(folder)) {
      if (name.starts_with(start)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string user_folder() const { return paths_.user_folder("ana"); }
  std::string bak() const { return paths_.backup_folder("ana"); }

  TempDir dir_;
  Paths paths_{dir_.path()};
};

// The everyday case: both windows open on one list; each adds and deletes.
// Every addition stays, each deletion holds, and a window left open after a
// merge deletes an entry that arrived by it: that deletion holds too.
TEST_F(MergeStoreTest, BothSidesChangesMeetAndLaterDeletionsHold) {
  Start({"Gmail", "Yahoo", "Banco"});
  auto a = Open();
  auto b = Open();
  b->Delete("Yahoo");
  b->Add("Steam");
  ASSERT_EQ(b->Close(), SaveResult::kDone);
  a->Add("Paypal");
  a->Delete("Banco");
  ASSERT_EQ(a->Close(), SaveResult::kDone);
  ASSERT_EQ(a->prompts.merges.size(), 1u);
  EXPECT_EQ(a->prompts.merges[0].came_from_theirs, 1u);
  EXPECT_EQ(a->prompts.merges[0].removed_there, 1u);
  EXPECT_TRUE(a->prompts.quiet());
  EXPECT_EQ(Services(a->list), (std::vector<std::string>{"Gmail", "Paypal", "Steam"}));
  EXPECT_EQ(OnDisk(), (std::vector<std::string>{"Gmail", "Paypal", "Steam"}));
  // The vault as B stored it, kept dated before the merge replaced it.
  EXPECT_EQ(Named(bak(), "vst.datc.antes-de-combinar-").size(), 1u);

  // A's window stays open: it deletes what came by the merge; B adds again.
  auto b2 = Open();
  b2->Add("Netflix");
  ASSERT_EQ(b2->Close(), SaveResult::kDone);
  a->Delete("Steam");
  ASSERT_EQ(a->Close(), SaveResult::kDone);
  EXPECT_EQ(OnDisk(), (std::vector<std::string>{"Gmail", "Paypal", "Netflix"}));
}

// One entry edited on both sides: both versions stay, named and selected.
TEST_F(MergeStoreTest, AnEntryEditedOnBothSidesIsKeptTwice) {
  Start({"Gmail", "Banco"});
  auto a = Open();
  auto b = Open();
  TData edited = b->list.entry(1);
  edited.password = "de B";
  b->list.SetEntry(1, edited);
  ASSERT_EQ(b->Close(), SaveResult::kDone);
  edited.password = "de A";
  a->list.SetEntry(1, edited);
  ASSERT_EQ(a->Close(), SaveResult::kDone);
  ASSERT_EQ(a->prompts.merges.size(), 1u);
  EXPECT_EQ(a->prompts.merges[0].two_versions,
            (std::vector<std::string>{"Banco (ana)", "Banco (ana)"}));
  EXPECT_NE(MergeReportText(a->prompts.merges[0]).find("\n    Banco (ana)"), std::string::npos);
  EXPECT_EQ(OnDisk(), (std::vector<std::string>{"Gmail", "Banco", "Banco"}));
  EXPECT_EQ(a->list.entry(1).password, "de A");
  EXPECT_EQ(a->list.entry(2).password, "de B");
  EXPECT_TRUE(a->list.row(1).selected && a->list.row(2).selected && !a->list.row(0).selected);
}

// While the two computers could not reach each other, both stored; the sync
// tool then kept B's vault and made A's a conflict copy. A's window, still
// open, stores once more: nothing either side added is lost, because the
// records show the list both started from. The copy, merged at the next
// login, adds nothing twice and goes.
TEST_F(MergeStoreTest, ACopyTheSyncToolKeptAsideLosesNothing) {
  Start({"Gmail"});
  const std::string vault = paths_.vault_file("ana");
  const std::string start = ReadTestFile(vault);
  auto a = Open();
  auto b = Open();
  a->Add("De A");
  ASSERT_EQ(a->Close(), SaveResult::kDone);
  const std::string a_stored = ReadTestFile(vault);
  // B's computer still had the start when B stored.
  WriteTestFile(vault, start);
  b->Add("De B");
  ASSERT_EQ(b->Close(), SaveResult::kDone);
  EXPECT_TRUE(b->prompts.merges.empty());
  // The sync tool kept B's vault and set A's aside.
  WriteTestFile(user_folder() + "/vst.sync-conflict-20261214-162146-OKQLSGV.datc", a_stored);

  a->Add("Otra de A");
  ASSERT_EQ(a->Close(), SaveResult::kDone);
  EXPECT_EQ(OnDisk(), (std::vector<std::string>{"Gmail", "De A", "Otra de A", "De B"}));

  auto next = std::make_unique<Session>(paths_, Login());
  ASSERT_EQ(next->store.MergeConflictCopies(next->list, next->prompts), SaveResult::kDone);
  EXPECT_EQ(next->prompts.asked, (std::vector<VaultQuestion>{VaultQuestion::kMergeConflictCopies}));
  EXPECT_TRUE(next->prompts.merges.empty());  // nothing new in it
  EXPECT_EQ(Services(next->list), (std::vector<std::string>{"Gmail", "De A", "Otra de A", "De B"}));
  EXPECT_TRUE(Named(user_folder(), "vst.sync-conflict-").empty());
}

// A file from elsewhere, that no record relates to the vault: what it has
// more is added, nothing is removed.
TEST_F(MergeStoreTest, AFileWithNoCommonRecordOnlyAdds) {
  Start({"Gmail", "Banco"});
  const std::string other = dir_.path() + "otra.datc";
  {
    TempDir elsewhere;
    const Paths there(elsewhere.path());
    fileio::MakeDirectories(there.backup_folder("ana"));
    WriteTestFile(there.settings_file("ana"), ReadTestFile(paths_.settings_file("ana")));
    Session s(there, Credentials::Classic(kPassword));
    s.Add("Steam");
    ASSERT_EQ(s.Close(), SaveResult::kDone);
    WriteTestFile(other, ReadTestFile(there.vault_file("ana")));
  }
  auto a = Open();
  MergeReport report;
  ASSERT_EQ(a->store.MergeFile(a->list, other, a->prompts, report), SaveResult::kDone);
  EXPECT_EQ(report.came_from_theirs, 1u);
  EXPECT_EQ(report.removed_there, 0u);
  EXPECT_EQ(OnDisk(), (std::vector<std::string>{"Gmail", "Banco", "Steam"}));
}

// The user moved to the modern form on the other computer while this
// classic window was open: the store derives the new key from the password
// it holds, merges into the modern vault and writes no classic file.
TEST_F(MergeStoreTest, AClassicWindowStoresModernAfterAnUpgradeElsewhere) {
  Start({"Gmail"});
  auto a = Open();
  a->Add("De A");
  {
    auto b = Open();
    b->Add("De B");
    ASSERT_EQ(b->Close(), SaveResult::kDone);
  }
  ASSERT_TRUE(
      UpgradeUser(paths_, "ana", Secret(kPassword), DeriveKeys(kPassword, kQuick, NewSalt()))
          .upgraded());
  ASSERT_EQ(a->Close(), SaveResult::kDone);
  EXPECT_EQ(a->prompts.derivations, 1);
  EXPECT_TRUE(a->prompts.quiet());
  EXPECT_TRUE(a->store.modern());
  EXPECT_FALSE(fileio::Exists(paths_.vault_file("ana")));
  EXPECT_FALSE(fileio::Exists(paths_.backup_vault_file("ana")));
  EXPECT_EQ(OnDisk(), (std::vector<std::string>{"Gmail", "De A", "De B"}));
  // Stored again from the same window: in the modern form, without deriving.
  a->Add("Más");
  ASSERT_EQ(a->Close(), SaveResult::kDone);
  EXPECT_EQ(a->prompts.derivations, 1);
  EXPECT_EQ(OnDisk(), (std::vector<std::string>{"Gmail", "De A", "De B", "Más"}));
}

// A sync tool moves data.ini and the vault one at a time: while they do not
// match, a store writes nothing, says why, and may be tried again.
TEST_F(MergeStoreTest, WhileTheFormsDoNotMatchNothingIsStored) {
  Start({"Gmail"});
  auto a = Open();
  a->Add("De A");
  const std::string classic_ini = ReadTestFile(paths_.settings_file("ana"));
  ASSERT_TRUE(
      UpgradeUser(paths_, "ana", Secret(kPassword), DeriveKeys(kPassword, kQuick, NewSalt()))
          .upgraded());
  const std::string modern_ini = ReadTestFile(paths_.settings_file("ana"));
  const std::string modern_vault = ReadTestFile(paths_.modern_vault_file("ana"));
  // The modern vault has come, its data.ini not yet.
  WriteTestFile(paths_.settings_file("ana"), classic_ini);
  auto snapshot = [this] {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.path())) {
      if (e.is_regular_file()) files[e.path().string()] = ReadTestFile(e.path().string());
    }
    return files;
  };
  auto before = snapshot();
  EXPECT_EQ(a->Close(), SaveResult::kFailed);
  EXPECT_EQ(a->prompts.told, (std::vector<VaultNotice>{VaultNotice::kFolderSyncing}));
  EXPECT_EQ(snapshot(), before);
  // Now data.ini has come and the vault not: the same.
  WriteTestFile(paths_.settings_file("ana"), modern_ini);
  std::filesystem::remove(paths_.modern_vault_file("ana"));
  WriteTestFile(paths_.vault_file("ana"), "a classic vault on its way out");
  before = snapshot();
  EXPECT_EQ(a->Close(), SaveResult::kFailed);
  EXPECT_EQ(snapshot(), before);
  // Everything in place: the store goes through.
  std::filesystem::remove(paths_.vault_file("ana"));
  WriteTestFile(paths_.modern_vault_file("ana"), modern_vault);
  ASSERT_EQ(a->Close(), SaveResult::kDone);
  EXPECT_EQ(OnDisk(), (std::vector<std::string>{"Gmail", "De A"}));
}

// Both computers upgraded, each with its own salt: a modern window whose key
// is not data.ini's asks for the password once, reads the vault with it and
// stores under data.ini's key. Without the password the list is kept beside
// the vault.
TEST_F(MergeStoreTest, AModernWindowAsksThePasswordWhenDataIniHasAnotherKey) {
  Start({"Gmail"});
  ASSERT_TRUE(
      UpgradeUser(paths_, "ana", Secret(kPassword), DeriveKeys(kPassword, kQuick, NewSalt()))
          .upgraded());
  auto a = Open();
  a->Add("De A");
  {
    // The other computer's own upgrade reached this folder.
    TempDir elsewhere;
    const Paths there(elsewhere.path());
    fileio::MakeDirectories(there.backup_folder("ana"));
    WriteTestFile(there.settings_file("ana"), "[settings]\ntux=" + MakeVerifier(kPassword) + "\n");
    {
      Session b(there, Credentials::Classic(kPassword));
      b.Add("Gmail");
      b.Add("De B");
      ASSERT_EQ(b.Close(), SaveResult::kDone);
    }
    ASSERT_TRUE(
        UpgradeUser(there, "ana", Secret(kPassword), DeriveKeys(kPassword, kQuick, NewSalt()))
            .upgraded());
    WriteTestFile(paths_.settings_file("ana"), ReadTestFile(there.settings_file("ana")));
    WriteTestFile(paths_.modern_vault_file("ana"), ReadTestFile(there.modern_vault_file("ana")));
  }
  const std::string vault = ReadTestFile(paths_.modern_vault_file("ana"));
  EXPECT_EQ(a->Close(), SaveResult::kDone);  // no password given
  EXPECT_EQ(a->prompts.password_asked, 1);
  EXPECT_EQ(a->prompts.asked, (std::vector<VaultQuestion>{VaultQuestion::kStoreConflictCopy}));
  EXPECT_EQ(ReadTestFile(paths_.modern_vault_file("ana")), vault);
  EXPECT_EQ(Named(user_folder(), "vst.datx.conflicto-").size(), 1u);
  a->prompts.typed = kPassword;
  ASSERT_EQ(a->Close(), SaveResult::kDone);
  EXPECT_EQ(a->prompts.password_asked, 2);
  // Nothing tells of a common list (each computer wrote its own first
  // store): what either has is kept, an entry both have once.
  EXPECT_EQ(OnDisk(), (std::vector<std::string>{"Gmail", "De A", "De B"}));
}

// The other computer changed the password while this window was open. The
// store asks for the password now in use once per try: a wrong one stores
// nothing, the right one merges as any store does (a deletion made here
// holds) and the store goes on under the new key without asking again.
TEST_F(MergeStoreTest, APasswordChangedElsewhereIsAskedOnceThenMerged) {
  constexpr char kNew[] = "clave nueva de ana";
  ASSERT_TRUE(
      UpgradeUser(paths_, "ana", Secret(kPassword), DeriveKeys(kPassword, kQuick, NewSalt()))
          .upgraded());
  Start({"Gmail", "Banco"});
  auto a = Open();
  a->Add("De A");
  a->Delete("Banco");
  {
    auto b = Open();
    b->Add("De B");
    ASSERT_EQ(b->Close(), SaveResult::kDone);
    const PasswordChangeResult changed =
        ChangeMasterPassword(paths_, "ana", Login(), KeysForNewPassword(kNew, kQuick));
    ASSERT_EQ(changed.status, PasswordChangeStatus::kChanged) << PasswordChangeMessage(changed);
  }
  const std::string vault = ReadTestFile(paths_.modern_vault_file("ana"));

  a->prompts.typed = kPassword;  // the old one
  EXPECT_EQ(a->Close(), SaveResult::kFailed);
  EXPECT_EQ(a->prompts.password_asked, 1);
  EXPECT_EQ(a->prompts.told, (std::vector<VaultNotice>{VaultNotice::kWrongPassword}));
  EXPECT_EQ(ReadTestFile(paths_.modern_vault_file("ana")), vault);

  a->prompts.told.clear();
  a->prompts.typed = kNew;
  ASSERT_EQ(a->Close(), SaveResult::kDone);
  EXPECT_EQ(a->prompts.password_asked, 2);
  EXPECT_TRUE(a->prompts.quiet());
  ASSERT_EQ(a->prompts.merges.size(), 1u);
  EXPECT_EQ(a->prompts.merges[0].came_from_theirs, 1u);
  a->Add("Más");
  ASSERT_EQ(a->Close(), SaveResult::kDone);
  EXPECT_EQ(a->prompts.password_asked, 2);

  EXPECT_FALSE(UnlockUser(paths_, "ana", kPassword).has_value());
  std::optional<Credentials> login = UnlockUser(paths_, "ana", kNew);
  ASSERT_TRUE(login.has_value());
  Session again(paths_, std::move(*login));
  EXPECT_TRUE(again.prompts.quiet());
  EXPECT_EQ(Services(again.list), (std::vector<std::string>{"Gmail", "De A", "De B", "Más"}));
}

// The same from a classic window whose user moved to the modern form with a
// new password elsewhere; declining to give it keeps the list in a conflict
// copy under the session's password, and nothing on disk is replaced.
TEST_F(MergeStoreTest, ADeclinedPasswordKeepsTheListAsAConflictCopy) {
  constexpr char kNew[] = "clave nueva de ana";
  Start({"Gmail"});
  auto a = Open();
  a->Add("De A");
  ASSERT_TRUE(
      ChangeClassicPassword(paths_, "ana", Secret(kPassword), DeriveKeys(kNew, kQuick, NewSalt()))
          .upgraded());
  const std::string vault = ReadTestFile(paths_.modern_vault_file("ana"));
  const std::string ini = ReadTestFile(paths_.settings_file("ana"));

  ASSERT_EQ(a->Close(), SaveResult::kDone);
  EXPECT_EQ(a->prompts.derivations, 1);  // its own password, which no longer opens it
  EXPECT_EQ(a->prompts.password_asked, 1);
  EXPECT_EQ(a->prompts.asked, (std::vector<VaultQuestion>{VaultQuestion::kStoreConflictCopy}));
  EXPECT_EQ(ReadTestFile(paths_.modern_vault_file("ana")), vault);
  EXPECT_EQ(ReadTestFile(paths_.settings_file("ana")), ini);
  const std::vector<std::string> copies = Named(user_folder(), "vst.datc.conflicto-");
  ASSERT_EQ(copies.size(), 1u);
  EntryList kept;
  ReadVaultFile(user_folder() + "/" + copies[0], kPassword, kept);
  EXPECT_EQ(Services(kept), (std::vector<std::string>{"Gmail", "De A"}));
}

// Only the last three dated copies of the vault before a merge are kept.
TEST_F(MergeStoreTest, TheLastThreeCopiesBeforeAMergeAreKept) {
  Start({"Gmail"});
  for (const char* stamp : {"20200101-000001", "20200101-000002", "20200101-000003"}) {
    WriteTestFile(bak() + "/vst.datc.antes-de-combinar-" + stamp, "an older copy");
  }
  auto a = Open();
  auto b = Open();
  b->Add("De B");
  ASSERT_EQ(b->Close(), SaveResult::kDone);
  a->Add("De A");
  ASSERT_EQ(a->Close(), SaveResult::kDone);
  const std::vector<std::string> kept = Named(bak(), "vst.datc.antes-de-combinar-");
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0], "vst.datc.antes-de-combinar-20200101-000002");
  EXPECT_EQ(kept[1], "vst.datc.antes-de-combinar-20200101-000003");
}

// The automatic lock stores with nobody to answer: what would need an answer
// goes to a conflict copy that the next login offers to merge, and nothing
// on disk is replaced by it.
TEST_F(MergeStoreTest, AnUnattendedStoreKeepsApartWhatWouldNeedAnAnswer) {
  Start({"Gmail"});
  const std::string vault = paths_.vault_file("ana");
  // A list opened from the backup, then changed.
  auto a = Open();
  ASSERT_EQ(a->store.OpenBackupVault(a->list, a->prompts), BackupResult::kLoaded);
  a->Add("Del respaldo");
  a->prompts.asked.clear();
  const std::string before = ReadTestFile(vault);
  const UnattendedStore kept = a->store.SaveVaultUnattended(a->list);
  EXPECT_EQ(kept.result, SaveResult::kDone);
  EXPECT_TRUE(kept.kept_apart);
  EXPECT_EQ(ReadTestFile(vault), before);
  ASSERT_EQ(Named(user_folder(), "vst.datc.conflicto-").size(), 1u);

  // A vault these credentials cannot read (another password wrote it).
  auto b = Open();
  b->Add("De B");
  WriteTestFile(vault, ReadTestFile(vault).substr(0, 40) + std::string(64, 'x'));
  const std::string unreadable = ReadTestFile(vault);
  const UnattendedStore apart = b->store.SaveVaultUnattended(b->list);
  EXPECT_EQ(apart.result, SaveResult::kDone);
  EXPECT_TRUE(apart.kept_apart);
  EXPECT_EQ(ReadTestFile(vault), unreadable);
  EXPECT_EQ(Named(user_folder(), "vst.datc.conflicto-").size(), 2u);
  EXPECT_TRUE(a->prompts.quiet());
  EXPECT_TRUE(b->prompts.quiet());

  // The vault comes back; the next login merges both copies into it.
  WriteTestFile(vault, before);
  auto next = std::make_unique<Session>(paths_, Login());
  ASSERT_EQ(next->store.MergeConflictCopies(next->list, next->prompts), SaveResult::kDone);
  EXPECT_EQ(Services(next->list), (std::vector<std::string>{"Gmail", "Del respaldo", "De B"}));
  EXPECT_TRUE(Named(user_folder(), "vst.datc.conflicto-").empty());
}

// The everyday unattended store is the plain one; a failed load's list that
// was never changed writes nothing; a folder that cannot be written says so.
TEST_F(MergeStoreTest, AnUnattendedStoreOtherwiseStoresAsClosingDoes) {
  Start({"Gmail"});
  auto a = Open();
  a->Add("Nueva");
  UnattendedStore stored = a->store.SaveVaultUnattended(a->list);
  EXPECT_EQ(stored.result, SaveResult::kDone);
  EXPECT_FALSE(stored.kept_apart);
  EXPECT_EQ(OnDisk(), (std::vector<std::string>{"Gmail", "Nueva"}));

  const std::string vault = paths_.vault_file("ana");
  WriteTestFile(vault, "damaged");
  VaultStore damaged(paths_, "ana", Login());
  EntryList list;
  Prompts prompts;
  ASSERT_EQ(damaged.OpenVault(list, prompts), OpenResult::kFailed);
  stored = damaged.SaveVaultUnattended(list);
  EXPECT_EQ(stored.result, SaveResult::kDone);
  EXPECT_FALSE(stored.kept_apart);
  EXPECT_EQ(ReadTestFile(vault), "damaged");
  EXPECT_TRUE(Named(user_folder(), "vst.datc.conflicto-").empty());

  list.Append(Entry("Tras el fallo"));
  fileio::SetWriteFaultHookForTesting([](const std::string&, std::size_t) { return EACCES; });
  stored = damaged.SaveVaultUnattended(list);
  fileio::SetWriteFaultHookForTesting(nullptr);
  EXPECT_EQ(stored.result, SaveResult::kFailed);
  EXPECT_FALSE(stored.kept_apart);
  EXPECT_EQ(stored.unable_to_create.size(), 1u);
  EXPECT_EQ(ReadTestFile(vault), "damaged");
}

}  // namespace
}  // namespace pivra
