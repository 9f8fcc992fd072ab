/*
 * Exercises VaultStore's load and store cycle against sealed and plain vault files in a temporary
 * config folder, using fixture bytes from CipherVectors. Each test logs in, calls OpenVault as a
 * window activation would, may call OpenBackupVault, edits an EntryList and calls SaveVault.
 * ScriptedPrompts answers the store's questions from a queue and records every question, notice,
 * error and merge report in order, so the whole dialogue can be compared at once. Snapshot
 * compares every byte in the folder to show that refused, failed or declined stores change
 * nothing, and ReopenedList logs in again to see what the next run would load. A write fault hook
 * set through fileio simulates refused and part-way writes, and ConflictTest covers vaults that
 * were replaced, changed or created on disk while a list was open.
 */
#include "vault/vault_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <map>
#include <ostream>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "cipher_vectors.h"
#include "common/file_io.h"
#include "support/temp_dir.h"

namespace pivra {
namespace {

using test::CipherVectors;
using test::ReadTestFile;
using test::TempDir;
using test::WriteTestFile;

// The literal is split in two because a hex escape goes on for as long as hex digits follow:
// written as one literal, the escape ending in b1 would swallow the following "a". Any other
// password makes every fixture fail with kWrongFormat.
const char kPassword[] =
    "contrase\xc3\xb1"
    "a\xe2\x82\xac";  // the fixture vaults' password
// The exact error text OpenVault reports for a vault it cannot parse, which includes a vault
// sealed under another password. It is compared verbatim.
const char kWrongFormat[] = "Unable to load tree structure, the format is wrong.";

// The store's questions and notices are kinds; the prompts below record each
// as its kind's name and the path it names (the window layer's words are
// checked by the window tests).
const std::string kAskOpenBackup = "kOpenBackup";
// The question asked on closing after the backup was opened. Its record carries no path.
const std::string kAskUseBackup = "kUseBackup";
// The notice given when a save after a failed load writes nothing.
const std::string kVaultLeftAsIs = "kVaultLeftAsIs";
// The path is the ".anterior" name under which the store would keep the old vault.
std::string AskSaveAfterFailedLoad(const std::string& kept) {
  return "kSaveAfterFailedLoad " + kept;
}
// The path is the conflict copy the session's list would be written to.
std::string AskStoreConflictCopyQuestion(const std::string& copy) {
  return "kStoreConflictCopy " + copy;
}
// Records a notice of any kind other than kVaultLeftAsIs. The path names the copy that could not
// be made.
std::string KeepCopyFailedMessage(const std::string& kept) {
  return "kKeepCopyFailed " + kept;
}
// Refused-write tests compare this with the vault path.
std::string UnableToCreateFileMessage(const std::string& path) {
  return "unable to create " + path;
}

// Maps each question kind to a fixed string. Only the kinds that name a path include it, so
// kOpenBackup and kUseBackup compare equal whatever path the store passes.
std::string QuestionNamed(VaultQuestion question, const std::string& path) {
  switch (question) {
    case VaultQuestion::kOpenBackup:
      return kAskOpenBackup;
    case VaultQuestion::kUseBackup:
      return kAskUseBackup;
    case VaultQuestion::kSaveAfterFailedLoad:
      return AskSaveAfterFailedLoad(path);
    case VaultQuestion::kStoreConflictCopy:
      return AskStoreConflictCopyQuestion(path);
    case VaultQuestion::kMergeConflictCopies:
      return "kMergeConflictCopies " + path;
  }
  // Reached only for a value outside the named cases. "?" makes such a question stand out in a
  // failed comparison.
  return "?";
}

// Only two notices are told apart: anything that is not kVaultLeftAsIs is recorded as the
// keep-copy failure together with its path.
std::string NoticeNamed(VaultNotice notice, const std::string& path) {
  return notice == VaultNotice::kVaultLeftAsIs ? kVaultLeftAsIs : KeepCopyFailedMessage(path);
}

// One recorded box. The defaulted == lets whole vectors of boxes be compared with EXPECT_EQ, and
// << prints them when a comparison fails.
struct Prompt {
  std::string kind;  // "ask", "error" or "warn"
  std::string text;
  friend bool operator==(const Prompt&, const Prompt&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Prompt& p) {
    return os << p.kind << ": " << p.text;
  }
};

// Answers questions from a script and records every box in order.
class ScriptedPrompts : public VaultPrompts {
 public:
  // Answers are used front to back, one per Ask. The default empty script makes any question a
  // test failure.
  explicit ScriptedPrompts(std::deque<bool> answers = {}) : answers_(std::move(answers)) {}
  bool Ask(VaultQuestion kind, const std::string& path) override {
    // The question is recorded before the script is checked, so an unexpected question still shows
    // up in `shown`.
    const std::string question = QuestionNamed(kind, path);
    shown.push_back({"ask", question});
    // A question beyond the script fails the test but still answers No. The store then takes its
    // declining branch, and the later expectations still run and report.
    if (answers_.empty()) {
      ADD_FAILURE() << "unexpected question: " << question;
      return false;
    }
    const bool answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  void Tell(VaultNotice notice, const std::string& path) override {
    shown.push_back({"warn", NoticeNamed(notice, path)});
  }
  void ReportError(const std::string& message) override { shown.push_back({"error", message}); }
  void ReportUnableToCreate(const std::string& path) override {
    shown.push_back({"error", UnableToCreateFileMessage(path)});
  }
  // Recorded under the kind "merged", which lets a merge report be told apart from questions and
  // errors.
  void TellMerged(const MergeReport& report) override {
    shown.push_back({"merged", MergeReportText(report)});
  }

  // Holds the boxes in call order. Tests clear it to check one phase at a time.
  std::vector<Prompt> shown;

 private:
  // The answers not yet used.
  std::deque<bool> answers_;
};

// Every file under a folder with its bytes: "nothing else changed" in one comparison.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  // The map is keyed by full path and ordered, so two snapshots are equal only when the same paths
  // hold the same bytes. Anything that is not a regular file, including a folder, is recorded as
  // "<folder>", so an added folder also makes the snapshots differ.
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    // is_regular_file follows links, so a link to a file records its target's bytes.
    files[e.path().string()] = e.is_regular_file() ? ReadTestFile(e.path().string()) : "<folder>";
  }
  return files;
}

// Returns the permission bits only, since the 0777 mask drops the file type. It returns 0 when
// stat fails, so a missing file never equals 0600. stat follows links, so a vault link reports the
// mode of its target.
unsigned FileMode(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// The creation date is fixed so that built rows compare equal field by field. Fields not set here
// keep their defaults.
TData Entry(std::string servicio, std::string usuario, std::string password, int32_t imagen) {
  TData d;
  d.servicio = std::move(servicio);
  d.usuario = std::move(usuario);
  d.password = std::move(password);
  d.creado = "14/12/2026";
  d.imagen = imagen;
  return d;
}

// The rows of tools/make_cipher_vectors.py's "two_rows" vault, typed out again.
std::vector<TData> TwoRowsFixture() {
  TData gmail;
  gmail.servicio = "Gmail";
  gmail.usuario = "ana";
  gmail.email = "ana@example.com";
  gmail.password = "p4ss-Ñandú";
  gmail.creado = "05/03/2024";
  gmail.comentarios = "línea 1\nlínea 2";
  gmail.pregunta = "¿Mascota?";
  gmail.respuesta = "Firulais";
  gmail.imagen = 2;
  TData site;
  site.servicio = "https://foro.example.pe";
  site.usuario = "ana_p";
  site.password = "x";
  site.creado = "31/12/2023";
  site.imagen = 30;
  return {gmail, site};
}

// Returns the service names in list order, indexing every row from 0 to size().
std::vector<std::string> Services(const EntryList& list) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < list.size(); ++i) out.push_back(list.entry(i).servicio);
  return out;
}

class VaultStoreTest : public ::testing::Test {
 protected:
  // Creating the backup folder also creates the user folder above it. Tests write vault() into
  // that folder straight away.
  void SetUp() override { fileio::MakeDirectories(paths_.backup_folder("ana")); }
  // Clears the fault hook so that a test which failed before resetting it cannot leave writes
  // refused for the tests that follow.
  void TearDown() override { fileio::SetWriteFaultHookForTesting(nullptr); }

  // Each call builds a fresh store from the password alone, as a new login would. It shares
  // nothing with earlier stores except the files on disk.
  VaultStore NewLogin() const { return VaultStore(paths_, "ana", kPassword); }
  std::string vault() const { return paths_.vault_file("ana"); }
  std::string plain() const { return paths_.vault_plain_file("ana"); }
  std::string backup() const { return paths_.backup_vault_file("ana"); }
  std::string backup_plain() const { return paths_.backup_plain_file("ana"); }
  // Cipher and Plain return the sealed and plain forms of the same named fixture vault.
  const std::string& Cipher(const char* name) const { return vectors_.vault(name).cipher; }
  const std::string& Plain(const char* name) const { return vectors_.vault(name).plain; }

  // Logs in again and loads: what the next run would show.
  EntryList ReopenedList() const {
    VaultStore store = NewLogin();
    EntryList list;
    ScriptedPrompts prompts;
    EXPECT_EQ(store.OpenVault(list, prompts), OpenResult::kLoaded);
    EXPECT_TRUE(prompts.shown.empty());
    return list;
  }

  TempDir dir_;
  Paths paths_{dir_.path()};
  CipherVectors vectors_;
};

// A new user has no vault file. The first OpenVault loads an empty list and clears
// first_activation, and emails_file is set only from then on. Storing the empty list yields
// exactly the "empty" fixture's bytes, because sealing the same rows under the same password gives
// the same bytes here. No backup is written when no vault was loaded.
TEST_F(VaultStoreTest, NewUserClosingEmptyStoresTheEmptyVaultAndNoBackup) {
  VaultStore store = NewLogin();
  EXPECT_TRUE(store.first_activation());
  EXPECT_EQ(store.emails_file(), "");
  EntryList list;
  ScriptedPrompts prompts;
  EXPECT_EQ(store.OpenVault(list, prompts), OpenResult::kLoaded);
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(store.first_activation());
  EXPECT_EQ(store.emails_file(), paths_.emails_file());

  EXPECT_EQ(store.SaveVault(list, prompts), SaveResult::kDone);
  EXPECT_TRUE(prompts.shown.empty());
  EXPECT_EQ(ReadTestFile(vault()), Cipher("empty"));
  EXPECT_EQ(FileMode(vault()), 0600u);
  EXPECT_FALSE(fileio::Exists(backup()));
}

// OpenVault loads only on the first activation. A second call returns kAlreadyLoaded and leaves
// the list as it is, keeping the added row. A save writes the vault and an identical 0600 backup,
// and it leaves no plain file behind.
TEST_F(VaultStoreTest, OpensTheVaultOnceAndStoresItWithAnIdenticalBackup) {
  WriteTestFile(vault(), Cipher("two_rows"));
  VaultStore store = NewLogin();
  EntryList list;
  ScriptedPrompts prompts;
  ASSERT_EQ(store.OpenVault(list, prompts), OpenResult::kLoaded);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.entry(0), TwoRowsFixture()[0]);
  EXPECT_EQ(list.entry(1), TwoRowsFixture()[1]);

  // Activating the window again reloads nothing, even when the file changed.
  WriteTestFile(vault(), Cipher("empty"));
  list.Append(Entry("Mega", "m", "1", 15));
  EXPECT_EQ(store.OpenVault(list, prompts), OpenResult::kAlreadyLoaded);
  EXPECT_EQ(list.size(), 3u);
  // Put back as it was loaded: the same bytes again are no change on disk.
  WriteTestFile(vault(), Cipher("two_rows"));
  list.DeleteSelected();  // nothing selected: nothing goes
  // Row 2 is the "Mega" row appended above, so the list goes back to the two rows it was loaded
  // with.
  list.SetSelected(2, true);
  list.DeleteSelected();

  EXPECT_EQ(store.SaveVault(list, prompts), SaveResult::kDone);
  EXPECT_TRUE(prompts.shown.empty());
  EXPECT_EQ(ReadTestFile(vault()), Cipher("two_rows"));
  EXPECT_EQ(ReadTestFile(backup()), Cipher("two_rows"));
  EXPECT_EQ(FileMode(backup()), 0600u);
  EXPECT_FALSE(fileio::Exists(plain()));
}

// A filter hides rows and a row is selected before saving. All three rows must still be stored,
// and none may come back hidden or selected after a new login.
TEST_F(VaultStoreTest, HiddenRowsAreStoredAndSelectionComesBackCleared) {
  WriteTestFile(vault(), Cipher("two_rows"));
  VaultStore store = NewLogin();
  EntryList list;
  ScriptedPrompts prompts;
  ASSERT_EQ(store.OpenVault(list, prompts), OpenResult::kLoaded);
  list.Append(Entry("Paypal", "ana.p", "pp", 28));
  // "PAYPAL" matches the service "Paypal", so the filter ignores case. Only one row of the three
  // stays visible.
  list.ApplyFilter(FilterField::kServicio, "PAYPAL");
  list.SetSelected(2, true);
  ASSERT_EQ(list.VisibleCount(), 1u);
  ASSERT_EQ(store.SaveVault(list, prompts), SaveResult::kDone);

  const EntryList again = ReopenedList();
  EXPECT_EQ(Services(again),
            (std::vector<std::string>{"Gmail", "https://foro.example.pe", "Paypal"}));
  for (std::size_t i = 0; i < again.size(); ++i) {
    EXPECT_FALSE(again.row(i).hidden) << i;
    EXPECT_FALSE(again.row(i).selected) << i;
  }
}

// Deleting every row stores the "empty" vault but leaves the backup untouched. A later login can
// then bring the rows back by opening that backup, after one Yes to kOpenBackup.
TEST_F(VaultStoreTest, EmptiedListStoresEmptyVaultKeepsBackupWhichBringsTheRowsBack) {
  WriteTestFile(vault(), Cipher("two_rows"));
  WriteTestFile(backup(), Cipher("two_rows"));
  {
    VaultStore store = NewLogin();
    EntryList list;
    ScriptedPrompts prompts;
    ASSERT_EQ(store.OpenVault(list, prompts), OpenResult::kLoaded);
    list.SelectAllVisible();
    list.DeleteSelected();
    EXPECT_EQ(store.SaveVault(list, prompts), SaveResult::kDone);
    EXPECT_TRUE(prompts.shown.empty());
  }
  EXPECT_EQ(ReadTestFile(vault()), Cipher("empty"));
  EXPECT_EQ(ReadTestFile(backup()), Cipher("two_rows"));

  VaultStore store = NewLogin();
  EntryList list;
  ScriptedPrompts prompts({true});
  ASSERT_EQ(store.OpenVault(list, prompts), OpenResult::kLoaded);
  EXPECT_EQ(store.OpenBackupVault(list, prompts), BackupResult::kLoaded);
  EXPECT_EQ(prompts.shown, (std::vector<Prompt>{{"ask", std::string(kAskOpenBackup)}}));
  EXPECT_TRUE(store.opened_from_backup());
  EXPECT_EQ(list.entry(0), TwoRowsFixture()[0]);
  EXPECT_EQ(list.entry(1), TwoRowsFixture()[1]);
}

// Opening the backup replaces the whole list, dropping the unsaved Steam row. It keeps the
// selection stored in the backup, shows rows that were stored hidden, and deletes the plain backup
// file.
TEST_F(VaultStoreTest, BackupReplacesTheListShowingEveryRowAndKeepingStoredSelection) {
  WriteTestFile(vault(), Cipher("two_rows"));
  WriteTestFile(backup(), Cipher("backup_rows"));
  WriteTestFile(backup_plain(), "old plain backup");
  VaultStore store = NewLogin();
  EntryList list;
  ScriptedPrompts prompts({true});
  ASSERT_EQ(store.OpenVault(list, prompts), OpenResult::kLoaded);
  list.Append(Entry("Steam", "unsaved", "s", 10));

  ASSERT_EQ(store.OpenBackupVault(list, prompts), BackupResult::kLoaded);
  EXPECT_EQ(Services(list), (std::vector<std::string>{"Paypal", "Mega"}));
  EXPECT_TRUE(list.row(0).selected);   // stored selected
  EXPECT_FALSE(list.row(1).selected);  // stored hidden, now shown
  EXPECT_FALSE(list.row(0).hidden);
  EXPECT_FALSE(list.row(1).hidden);
  EXPECT_EQ(list.entry(1).comentarios, "archivos");
  EXPECT_FALSE(fileio::Exists(backup_plain()));
  EXPECT_FALSE(store.first_activation());
}

// Closing after the backup was opened: the question, and what each answer stores.
TEST_F(VaultStoreTest, ClosingAfterBackupAsksAndOnlyYesStores) {
  // Both passes share one folder. Each pass rewrites the vault and backup and deletes the plain
  // file, so at_login describes the same starting point both times.
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    WriteTestFile(vault(), Cipher("two_rows"));
    WriteTestFile(backup(), Cipher("backup_rows"));
    fileio::DeleteFile(plain());
    const auto at_login = Snapshot(dir_.path());
    VaultStore store = NewLogin();
    EntryList list;
    // The first Yes opens the backup. The second answers kUseBackup when closing, and only Yes
    // stores.
    ScriptedPrompts prompts({true, yes});
    ASSERT_EQ(store.OpenVault(list, prompts), OpenResult::kLoaded);
    ASSERT_EQ(store.OpenBackupVault(list, prompts), BackupResult::kLoaded);
    list.Append(Entry("Steam", "jugador", "s", 10));

    EXPECT_EQ(store.SaveVault(list, prompts), SaveResult::kDone);
    EXPECT_EQ(prompts.shown, (std::vector<Prompt>{{"ask", std::string(kAskOpenBackup)},
                                                  {"ask", std::string(kAskUseBackup)}}));
    if (!yes) {
      // No stores nothing at all: every file is back to what it was at login.
      EXPECT_EQ(Snapshot(dir_.path()), at_login);
      continue;
    }
    // Yes writes the list to the vault and refreshes the backup to the same bytes.
    EXPECT_EQ(ReadTestFile(backup()), ReadTestFile(vault()));
    EXPECT_EQ(Services(ReopenedList()), (std::vector<std::string>{"Paypal", "Mega", "Steam"}));
  }
}

// An emptied list is stored without asking kUseBackup, and the backup keeps the rows it held.
TEST_F(VaultStoreTest, ListEmptiedAfterBackupIsStoredWithoutTheQuestion) {
  WriteTestFile(vault(), Cipher("two_rows"));
  WriteTestFile(backup(), Cipher("backup_rows"));
  VaultStore store = NewLogin();
  EntryList list;
  ScriptedPrompts prompts({true});
  ASSERT_EQ(store.OpenVault(list, prompts), OpenResult::kLoaded);
  ASSERT_EQ(store.OpenBackupVault(list, prompts), BackupResult::kLoaded);
  list.SelectAllVisible();
  list.DeleteSelected();
  EXPECT_EQ(store.SaveVault(list, prompts), SaveResult::kDone);
  EXPECT_EQ(prompts.shown.size(), 1u);  // only the opening question
  EXPECT_EQ(ReadTestFile(vault()), Cipher("empty"));
  EXPECT_EQ(ReadTestFile(backup()), Cipher("backup_rows"));
}

// None of the three ways OpenBackupVault can decline may change the list, its selection, the
// backup flag or any file, including the plain backup file that a successful backup load deletes.
TEST_F(VaultStoreTest, BackupDeclinedMissingOrUnreadableChangesNothingAndShowsNothing) {
  WriteTestFile(vault(), Cipher("two_rows"));
  WriteTestFile(backup_plain(), "old plain backup");
  struct Case {
    const char* name;
    bool answer;
    void (*prepare)(const std::string& backup_path);
    BackupResult expected;
  };
  // Each case prepares the backup path in turn, on one shared folder. "declined" answers No, while
  // the others answer Yes and then meet a missing path or a folder.
  const Case cases[] = {
      {"declined", false, [](const std::string& b) { WriteTestFile(b, "x"); },
       BackupResult::kDeclined},
      {"no backup", true, [](const std::string& b) { fileio::DeleteFile(b); },
       BackupResult::kNoBackup},
      {"folder in its place", true, [](const std::string& b) { fileio::MakeDirectory(b); },
       BackupResult::kUnreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare(backup());
    const auto before = Snapshot(dir_.path());
    VaultStore store = NewLogin();
    EntryList list;
    ScriptedPrompts prompts({c.answer});
    ASSERT_EQ(store.OpenVault(list, prompts), OpenResult::kLoaded);
    // Selecting a row first shows that the list is left exactly as it was, selection included.
    list.SetSelected(1, true);
    EXPECT_EQ(store.OpenBackupVault(list, prompts), c.expected);
    EXPECT_EQ(prompts.shown, (std::vector<Prompt>{{"ask", std::string(kAskOpenBackup)}}));
    EXPECT_EQ(Services(list), (std::vector<std::string>{"Gmail", "https://foro.example.pe"}));
    EXPECT_TRUE(list.row(1).selected);
    EXPECT_FALSE(store.opened_from_backup());
    EXPECT_EQ(Snapshot(dir_.path()), before);
    // remove_all clears whichever the case left at the backup path, a file or a folder.
    std::filesystem::remove_all(backup());
  }
}

// With no sealed vault, the plain file is read and left in place until the first save. That save
// writes the sealed vault and an equal backup, then deletes the plain file.
TEST_F(VaultStoreTest, PlainVaultOfAnEarlierRunIsReadThenReplacedByTheEncryptedOne) {
  WriteTestFile(plain(), Plain("two_rows"));
  VaultStore store = NewLogin();
  EntryList list;
  ScriptedPrompts prompts;
  ASSERT_EQ(store.OpenVault(list, prompts), OpenResult::kLoaded);
  EXPECT_EQ(list.entry(0), TwoRowsFixture()[0]);
  EXPECT_EQ(list.entry(1), TwoRowsFixture()[1]);
  EXPECT_EQ(ReadTestFile(plain()), Plain("two_rows"));  // opening leaves it
  EXPECT_FALSE(fileio::Exists(vault()));

  EXPECT_EQ(store.SaveVault(list, prompts), SaveResult::kDone);
  EXPECT_TRUE(prompts.shown.empty());
  EXPECT_FALSE(fileio::Exists(plain()));
  EXPECT_EQ(ReadTestFile(vault()), Cipher("two_rows"));
  EXPECT_EQ(ReadTestFile(backup()), Cipher("two_rows"));
}

// With both files present the sealed vault is loaded. The save still deletes the plain file it
// never read.
TEST_F(VaultStoreTest, EncryptedVaultWinsOverAPlainOneWhichTheNextCloseDeletes) {
  WriteTestFile(vault(), Cipher("two_rows"));
  WriteTestFile(plain(), Plain("backup_rows"));
  VaultStore store = NewLogin();
  EntryList list;
  ScriptedPrompts prompts;
  ASSERT_EQ(store.OpenVault(list, prompts), OpenResult::kLoaded);
  EXPECT_EQ(Services(list), (std::vector<std::string>{"Gmail", "https://foro.example.pe"}));
  EXPECT_EQ(store.SaveVault(list, prompts), SaveResult::kDone);
  EXPECT_FALSE(fileio::Exists(plain()));
  EXPECT_EQ(ReadTestFile(vault()), Cipher("two_rows"));
}

// The hook returns an errno to refuse a write, or 0 to let it through. This one refuses every
// write to the vault path and allows all others.
int RefuseVaultWrites(const std::string& target, std::size_t) {
  return target.ends_with("/ana/vst.datc") ? EACCES : 0;
}

// A refused save returns kFailed and reports the vault path. Every file, plain and backup
// included, stays as it was. Retrying with the same store and list once writes are allowed stores
// the vault and backup and deletes the plain file.
TEST_F(VaultStoreTest, RefusedWriteReportsThePathKeepsEverythingAndLetsTheUserRetry) {
  WriteTestFile(vault(), Cipher("two_rows"));
  WriteTestFile(backup(), Cipher("backup_rows"));
  WriteTestFile(plain(), Plain("backup_rows"));
  VaultStore store = NewLogin();
  EntryList list;
  ScriptedPrompts prompts;
  ASSERT_EQ(store.OpenVault(list, prompts), OpenResult::kLoaded);
  list.Append(Entry("Steam", "jugador", "s", 10));
  const auto before = Snapshot(dir_.path());

  fileio::SetWriteFaultHookForTesting(&RefuseVaultWrites);
  EXPECT_EQ(store.SaveVault(list, prompts), SaveResult::kFailed);
  EXPECT_EQ(prompts.shown, (std::vector<Prompt>{{"error", UnableToCreateFileMessage(vault())}}));
  EXPECT_EQ(Snapshot(dir_.path()), before);

  fileio::SetWriteFaultHookForTesting(nullptr);
  EXPECT_EQ(store.SaveVault(list, prompts), SaveResult::kDone);
  // Still one box: the successful retry showed nothing.
  EXPECT_EQ(prompts.shown.size(), 1u);
  EXPECT_FALSE(fileio::Exists(plain()));
  EXPECT_EQ(ReadTestFile(backup()), ReadTestFile(vault()));
  EXPECT_EQ(Services(ReopenedList()),
            (std::vector<std::string>{"Gmail", "https://foro.example.pe", "Steam"}));
}

// The chunk at offset 0 is allowed and any later one fails with ENOSPC, so the failure comes after
// part of the new file was written.
int FailVaultWritePartWay(const std::string& target, std::size_t offset) {
  return target.ends_with("/ana/vst.datc") && offset > 0 ? ENOSPC : 0;
}

TEST_F(VaultStoreTest, WriteFailingPartWayLeavesTheOldVaultWhole) {
  WriteTestFile(vault(), Cipher("two_rows"));
  VaultStore store = NewLogin();
  EntryList list;
  ScriptedPrompts prompts;
  ASSERT_EQ(store.OpenVault(list, prompts), OpenResult::kLoaded);
  // The 2000 rows carry at least 2000 × 100 = 200000 bytes of comments. That forces more than one
  // chunk, without which the offset would never pass 0.
  for (int k = 0; k < 2000; ++k) {  // well past one write chunk
    TData d = Entry("Sitio " + std::to_string(k), "usuario", "clave", 30);
    d.comentarios = std::string(100, 'c');
    list.Append(std::move(d));
  }
  const auto before = Snapshot(dir_.path());
  fileio::SetWriteFaultHookForTesting(&FailVaultWritePartWay);
  EXPECT_EQ(store.SaveVault(list, prompts), SaveResult::kFailed);
  EXPECT_EQ(prompts.shown, (std::vector<Prompt>{{"error", UnableToCreateFileMessage(vault())}}));
  EXPECT_EQ(Snapshot(dir_.path()), before);  // old vault whole, no temporary left
}

// A vault sealed under another password fails at every activation with the same error.
// first_activation stays true, so each activation tries again, and list_from_failed_load records
// that the list came from a failed load.
TEST_F(VaultStoreTest, WrongPasswordVaultReportsTheFormatAtEveryActivationUntilALoadWorks) {
  WriteTestFile(vault(), Cipher("empty_other_password"));
  VaultStore store = NewLogin();
  EntryList list;
  ScriptedPrompts prompts;
  for (int activation = 0; activation < 2; ++activation) {
    EXPECT_EQ(store.OpenVault(list, prompts), OpenResult::kFailed);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(store.first_activation());
  }
  EXPECT_EQ(prompts.shown, (std::vector<Prompt>{{"error", kWrongFormat}, {"error", kWrongFormat}}));
  EXPECT_TRUE(store.list_from_failed_load());

  // The file is put right between two activations: the next one loads it.
  WriteTestFile(vault(), Cipher("two_rows"));
  EXPECT_EQ(store.OpenVault(list, prompts), OpenResult::kLoaded);
  EXPECT_EQ(list.size(), 2u);
  EXPECT_FALSE(store.first_activation());
  EXPECT_FALSE(store.list_from_failed_load());
  EXPECT_EQ(store.SaveVault(list, prompts), SaveResult::kDone);
  EXPECT_EQ(ReadTestFile(backup()), Cipher("two_rows"));
}

// Turns the second row chunk's type 1 into 7 in a stream or in its encrypted
// form (RC4 is a XOR, so the same flip works on both).
std::string BreakSecondRowAnchor(std::string bytes, const std::string& plain) {
  uint32_t first_row_size;
  std::memcpy(&first_row_size, plain.data() + 14, 4);  // little-endian host
  // 1 ^ 7 is 6, and 1 ^ 6 is 7, so a byte holding type 1 becomes 7. The offset comes from the
  // first row's size read from the plain stream, which puts it at the same place in both forms.
  bytes[10 + 8 + first_row_size] ^= 1 ^ 7;
  return bytes;
}

// The stream's rows up to the error stay in the list; closing then must not
// store them over the file that failed.
TEST_F(VaultStoreTest, DamagedVaultIsNeverReplacedByWhatItsFailedLoadLeft) {
  // Each pass rebuilds the config folder, so neither pass sees the other's files.
  for (const bool via_plain : {false, true}) {
    SCOPED_TRACE(via_plain ? "plain vst.dat" : "vst.datc");
    std::filesystem::remove_all(dir_.path() + "Pivra_config");
    fileio::MakeDirectories(paths_.backup_folder("ana"));
    if (via_plain) {
      WriteTestFile(plain(), BreakSecondRowAnchor(Plain("two_rows"), Plain("two_rows")));
    } else {
      WriteTestFile(vault(), BreakSecondRowAnchor(Cipher("two_rows"), Plain("two_rows")));
      WriteTestFile(backup(), Cipher("backup_rows"));
    }
    const auto before = Snapshot(dir_.path());
    VaultStore store = NewLogin();
    EntryList list;
    ScriptedPrompts prompts;
    EXPECT_EQ(store.OpenVault(list, prompts), OpenResult::kFailed);
    EXPECT_EQ(
        prompts.shown,
        (std::vector<Prompt>{{"error", "Stream data corrupt. A node's anchor chunk is missing."}}));
    // Only the first row is promised. How many rows follow it depends on where the damage stops
    // the load.
    ASSERT_GE(list.size(), 1u);
    EXPECT_EQ(list.entry(0), TwoRowsFixture()[0]);
    list.SetSelected(0, true);  // selecting and filtering change no entry
    list.ApplyFilter(FilterField::kTodo, "gmail");

    // The save reports kDone but writes nothing. It tells kVaultLeftAsIs because the list comes
    // from a failed load.
    EXPECT_EQ(store.SaveVault(list, prompts), SaveResult::kDone);
    EXPECT_EQ(prompts.shown.back(), (Prompt{"warn", std::string(kVaultLeftAsIs)}));
    EXPECT_EQ(Snapshot(dir_.path()), before);
  }
}

// A classic data.ini came back beside the modern vault, with no classic vault
// (a sync tool moved one before the other): the load fails with a message,
// and nothing is written, even after the user added an entry. (An upgrade
// cut short before its switch leaves the classic vault too: that one loads.)
TEST_F(VaultStoreTest, AClassicSessionBesideAModernVaultIsAFailedLoadNeverAnEmptyList) {
  fileio::MakeDirectories(paths_.backup_folder("ana"));
  WriteTestFile(backup(), Cipher("two_rows"));
  WriteTestFile(paths_.modern_vault_file("ana"), "the modern vault, sealed with another key");
  const auto before = Snapshot(dir_.path());
  VaultStore store = NewLogin();
  EntryList list;
  // The one No answers the question asked once an entry has been added to the failed list.
  ScriptedPrompts prompts({false});
  EXPECT_EQ(store.OpenVault(list, prompts), OpenResult::kFailed);
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].kind, "error");
  // rfind at position 0 returns 0 only when the message starts with this text. The rest of the
  // message is not checked.
  EXPECT_EQ(prompts.shown[0].text.rfind("Este usuario tiene su lista con el cifrado moderno "
                                        "(vst.datx), pero su data.ini es del cifrado clásico",
                                        0),
            0u);
  EXPECT_TRUE(list.empty());
  // An unchanged list from a failed load needs no question and writes nothing.
  EXPECT_EQ(store.SaveVault(list, prompts), SaveResult::kDone);  // nothing to store
  list.Append(TwoRowsFixture()[0]);
  EXPECT_EQ(store.SaveVault(list, prompts), SaveResult::kDone);  // asked, and declined
  EXPECT_EQ(Snapshot(dir_.path()), before);
}

// After a failed load, a changed list is stored only on Yes. The unreadable vault is then kept as
// ".anterior" with mode 0600, and the backup and plain file are left alone. The next login loads
// only the new row.
TEST_F(VaultStoreTest, ChangedListAfterFailedLoadIsStoredOnlyOnYesAndKeepsACopyOfTheOldVault) {
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    std::filesystem::remove_all(dir_.path() + "Pivra_config");
    fileio::MakeDirectories(paths_.backup_folder("ana"));
    WriteTestFile(vault(), Cipher("empty_other_password"));
    WriteTestFile(backup(), Cipher("backup_rows"));
    WriteTestFile(plain(), Plain("two_rows"));
    const auto before = Snapshot(dir_.path());
    VaultStore store = NewLogin();
    EntryList list;
    ScriptedPrompts prompts({yes});
    ASSERT_EQ(store.OpenVault(list, prompts), OpenResult::kFailed);
    list.Append(Entry("Steam", "jugador", "s", 10));

    EXPECT_EQ(store.SaveVault(list, prompts), SaveResult::kDone);
    const std::string kept = vault() + ".anterior";
    EXPECT_EQ(prompts.shown.back(), (Prompt{"ask", AskSaveAfterFailedLoad(kept)}));
    // The question's text has to name the kept copy's full path.
    EXPECT_NE(prompts.shown.back().text.find(kept), std::string::npos);
    if (!yes) {
      EXPECT_EQ(Snapshot(dir_.path()), before);
      continue;
    }
    EXPECT_EQ(ReadTestFile(kept), Cipher("empty_other_password"));
    EXPECT_EQ(FileMode(kept), 0600u);
    // The backup copy and the plain file may hold the only readable rows.
    EXPECT_EQ(ReadTestFile(backup()), Cipher("backup_rows"));
    EXPECT_EQ(ReadTestFile(plain()), Plain("two_rows"));
    EXPECT_EQ(Services(ReopenedList()), (std::vector<std::string>{"Steam"}));
  }
}

// An existing ".anterior" is left alone, and the old vault goes to the next free name,
// ".anterior.2".
TEST_F(VaultStoreTest, KeptCopiesNeverOverwriteEachOther) {
  WriteTestFile(vault() + ".anterior", "first kept copy");
  WriteTestFile(vault(), Cipher("empty_other_password"));
  VaultStore store = NewLogin();
  EntryList list;
  ScriptedPrompts prompts({true});
  ASSERT_EQ(store.OpenVault(list, prompts), OpenResult::kFailed);
  list.Append(Entry("Steam", "jugador", "s", 10));
  EXPECT_EQ(store.SaveVault(list, prompts), SaveResult::kDone);
  EXPECT_EQ(ReadTestFile(vault() + ".anterior"), "first kept copy");
  EXPECT_EQ(ReadTestFile(vault() + ".anterior.2"), Cipher("empty_other_password"));
}

// A vault file that cannot be read is passed over in silence at opening, and
// closing then leaves it (and the plain file read in its place) where they are.
TEST_F(VaultStoreTest, UnreadableVaultFileIsSkippedSilentlyButNeverReplaced) {
  // OpenVault passes over a vault it cannot read and loads the plain file instead. It shows
  // nothing but still sets list_from_failed_load, so the save treats the list like any other
  // failed load.
  fileio::MakeDirectory(vault());  // reading it fails with EISDIR
  WriteTestFile(plain(), Plain("two_rows"));
  const auto before = Snapshot(dir_.path());
  VaultStore store = NewLogin();
  EntryList list;
  ScriptedPrompts prompts({true});
  ASSERT_EQ(store.OpenVault(list, prompts), OpenResult::kLoaded);
  EXPECT_TRUE(prompts.shown.empty());
  EXPECT_EQ(list.size(), 2u);
  EXPECT_FALSE(store.first_activation());
  EXPECT_TRUE(store.list_from_failed_load());

  EXPECT_EQ(store.SaveVault(list, prompts), SaveResult::kDone);
  EXPECT_EQ(prompts.shown, (std::vector<Prompt>{{"warn", std::string(kVaultLeftAsIs)}}));
  EXPECT_EQ(Snapshot(dir_.path()), before);

  // Changed and confirmed: no copy of the old file can be made, so nothing is
  // stored and the window stays open; answering No then ends without storing.
  list.Append(Entry("Steam", "jugador", "s", 10));
  prompts.shown.clear();
  // The copy of a folder cannot be made, so after Yes the store warns and returns kFailed. Every
  // file stays as it was.
  EXPECT_EQ(store.SaveVault(list, prompts), SaveResult::kFailed);
  const std::string kept = vault() + ".anterior";
  EXPECT_EQ(prompts.shown, (std::vector<Prompt>{{"ask", AskSaveAfterFailedLoad(kept)},
                                                {"warn", KeepCopyFailedMessage(kept)}}));
  EXPECT_EQ(Snapshot(dir_.path()), before);
}

// The error_code overload returns an empty path instead of throwing, so anything that is not a
// link compares as "".
std::string LinkText(const std::string& path) {
  std::error_code error;
  return std::filesystem::read_symlink(path, error).string();
}

// "Is the vault there?" is "does the system say no such file?": a link that
// leads nowhere or round in a loop is a vault that could not be read, so the
// list opened without it never replaces it, nor refreshes the backup.
TEST_F(VaultStoreTest, AVaultLinkThatLeadsNowhereIsAFailedLoadNeverOverwritten) {
  // One link points into a folder that does not exist. The other names itself, and because link
  // targets are read relative to the link's own folder, resolving it loops.
  for (const char* link : {"perdido/vst.datc", "vst.datc"}) {
    SCOPED_TRACE(link);
    std::filesystem::remove(vault());
    // Each pass first removes the previous pass's link, so symlink can create the new one.
    ASSERT_EQ(::symlink(link, vault().c_str()), 0);
    WriteTestFile(backup(), Cipher("backup_rows"));
    VaultStore store = NewLogin();
    EntryList list;
    // The single No answers the save question asked after the Steam row is added.
    ScriptedPrompts prompts({false});
    ASSERT_EQ(store.OpenVault(list, prompts), OpenResult::kLoaded);
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(store.list_from_failed_load());

    EXPECT_EQ(store.SaveVault(list, prompts), SaveResult::kDone);
    EXPECT_EQ(prompts.shown, (std::vector<Prompt>{{"warn", std::string(kVaultLeftAsIs)}}));
    list.Append(Entry("Steam", "jugador", "s", 10));
    EXPECT_EQ(store.SaveVault(list, prompts), SaveResult::kDone);  // answered No
    EXPECT_EQ(prompts.shown.back().kind, "ask");
    EXPECT_EQ(LinkText(vault()), link);
    EXPECT_EQ(ReadTestFile(backup()), Cipher("backup_rows"));
    // The store did not create the folder the dangling link points into.
    EXPECT_FALSE(fileio::Exists(dir_.path() + "Pivra_config/users/ana/perdido"));
  }
}

// The vault and its backup copy are readable by their owner only, whatever an
// earlier installation left; a vault that is a link is stored where it leads.
TEST_F(VaultStoreTest, StoringLeavesBothFilesPrivateAndKeepsAVaultLink) {
  // The vault is a link to a file in another folder, and both files start at mode 0644. After the
  // save the link is still a link, the data is written to its target, and both files end at 0600.
  const std::string elsewhere = dir_.path() + "sincronizada/";
  fileio::MakeDirectories(elsewhere);
  WriteTestFile(elsewhere + "boveda.datc", Cipher("two_rows"));
  ASSERT_EQ(::symlink((elsewhere + "boveda.datc").c_str(), vault().c_str()), 0);
  WriteTestFile(backup(), Cipher("backup_rows"));
  for (const std::string& file : {elsewhere + "boveda.datc", backup()}) {
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  }
  VaultStore store = NewLogin();
  EntryList list;
  ScriptedPrompts prompts;
  ASSERT_EQ(store.OpenVault(list, prompts), OpenResult::kLoaded);
  EXPECT_EQ(list.size(), 2u);
  list.Append(Entry("Steam", "jugador", "s", 10));
  EXPECT_EQ(store.SaveVault(list, prompts), SaveResult::kDone);
  EXPECT_TRUE(prompts.shown.empty());

  EXPECT_EQ(LinkText(vault()), elsewhere + "boveda.datc");
  EXPECT_EQ(Services(ReopenedList()),
            (std::vector<std::string>{"Gmail", "https://foro.example.pe", "Steam"}));
  EXPECT_EQ(ReadTestFile(backup()), ReadTestFile(elsewhere + "boveda.datc"));
  EXPECT_EQ(FileMode(elsewhere + "boveda.datc"), 0600u);
  EXPECT_EQ(FileMode(backup()), 0600u);
  // Only the target file remains in that folder. A leftover temporary would raise the count above
  // 1.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(elsewhere),
                          std::filesystem::directory_iterator()),
            1);
}

// A backup sealed under another password fails to load. The list is emptied, opened_from_backup
// stays false, and the save then writes nothing, leaving even the plain backup file in place.
TEST_F(VaultStoreTest, FailedBackupLoadEmptiesTheListAndProtectsBothFiles) {
  WriteTestFile(vault(), Cipher("two_rows"));
  WriteTestFile(backup(), Cipher("empty_other_password"));
  WriteTestFile(backup_plain(), "old plain backup");
  const auto before = Snapshot(dir_.path());
  VaultStore store = NewLogin();
  EntryList list;
  ScriptedPrompts prompts({true});
  ASSERT_EQ(store.OpenVault(list, prompts), OpenResult::kLoaded);
  EXPECT_EQ(store.OpenBackupVault(list, prompts), BackupResult::kFailed);
  EXPECT_EQ(prompts.shown,
            (std::vector<Prompt>{{"ask", std::string(kAskOpenBackup)}, {"error", kWrongFormat}}));
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(store.opened_from_backup());

  EXPECT_EQ(store.SaveVault(list, prompts), SaveResult::kDone);
  EXPECT_EQ(prompts.shown.back(), (Prompt{"warn", std::string(kVaultLeftAsIs)}));
  EXPECT_EQ(Snapshot(dir_.path()), before);
}

// Another program stores a file as sync tools do: a new file renamed over it.
void ReplaceOnDisk(const std::string& path, const std::string& bytes) {
  WriteTestFile(path + ".sync", bytes);
  ASSERT_EQ(std::rename((path + ".sync").c_str(), path.c_str()), 0);
}

// The conflict copies beside the vault, by name.
std::vector<std::string> ConflictCopies(const std::string& user_folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(user_folder)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with("vst.datc.conflicto-")) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class ConflictTest : public VaultStoreTest {
 protected:
  std::string folder() const { return paths_.user_folder("ana") + "/"; }
  // Logs in on two_rows (backup the same) and loads; the list is unchanged.
  void OpenTwoRows(VaultStore& store, EntryList& list, ScriptedPrompts& prompts) {
    ASSERT_EQ(store.OpenVault(list, prompts), OpenResult::kLoaded);
    ASSERT_EQ(list.size(), 2u);
  }
  // The base SetUp runs first so the folders exist before the files are written.
  void SetUp() override {
    VaultStoreTest::SetUp();
    WriteTestFile(vault(), Cipher("two_rows"));
    WriteTestFile(backup(), Cipher("two_rows"));
    WriteTestFile(plain(), Plain("backup_rows"));  // an old plain file: kept on a conflict
  }
};

// The vault replaced underneath by one this password cannot read (another
// computer's, under another password): Yes keeps both, the files on disk
// exactly as they were put there and this session's list in a new file that
// the question named.
TEST_F(ConflictTest, AVaultReplacedOnDiskIsKeptAndTheListGoesToANewFile) {
  VaultStore store = NewLogin();
  EntryList list;
  ScriptedPrompts prompts({true});
  OpenTwoRows(store, list, prompts);
  ReplaceOnDisk(vault(), Cipher("empty_other_password"));
  const auto replaced = Snapshot(dir_.path());

  EXPECT_EQ(store.SaveVault(list, prompts), SaveResult::kDone);
  const std::vector<std::string> copies = ConflictCopies(folder());
  ASSERT_EQ(copies.size(), 1u);
  // The name ends in 8 digits, a dash and 6 digits.
  EXPECT_TRUE(std::regex_match(copies[0], std::regex(R"(vst\.datc\.conflicto-\d{8}-\d{6})")));
  const std::string copy = folder() + copies[0];
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0], (Prompt{"ask", AskStoreConflictCopyQuestion(copy)}));
  EXPECT_NE(prompts.shown[0].text.find(copy), std::string::npos);
  // This session's list, unchanged, is written as the independent writer does.
  EXPECT_EQ(ReadTestFile(copy), Cipher("two_rows"));
  EXPECT_EQ(FileMode(copy), 0600u);
  // With the new copy taken out, the folder must match what it held just after the replacement.
  auto now = Snapshot(dir_.path());
  now.erase(copy);
  EXPECT_EQ(now, replaced);
}

// No stores the session's list over the replaced vault as a normal save does: no copy is made, the
// backup equals the vault, and the plain file is deleted.
TEST_F(ConflictTest, NoReplacesTheVaultWithThisSessionsList) {
  VaultStore store = NewLogin();
  EntryList list;
  ScriptedPrompts prompts({false});
  OpenTwoRows(store, list, prompts);
  list.Append(Entry("Steam", "jugador", "s", 10));
  ReplaceOnDisk(vault(), Cipher("empty_other_password"));
  EXPECT_EQ(store.SaveVault(list, prompts), SaveResult::kDone);
  EXPECT_EQ(prompts.shown.size(), 1u);
  EXPECT_TRUE(ConflictCopies(folder()).empty());
  EXPECT_EQ(Services(ReopenedList()),
            (std::vector<std::string>{"Gmail", "https://foro.example.pe", "Steam"}));
  EXPECT_EQ(ReadTestFile(backup()), ReadTestFile(vault()));
  EXPECT_FALSE(fileio::Exists(plain()));
}

// No question for a vault that is still what was loaded, even when another
// program wrote the same bytes again (a new file, the same content).
TEST_F(ConflictTest, AnUnchangedVaultIsStoredWithoutAQuestion) {
  // The store compares the bytes on disk: the same content written again as a new file raises no
  // question.
  for (const bool rewritten : {false, true}) {
    SCOPED_TRACE(rewritten ? "same bytes written again" : "untouched");
    WriteTestFile(vault(), Cipher("two_rows"));
    VaultStore store = NewLogin();
    EntryList list;
    ScriptedPrompts prompts;
    OpenTwoRows(store, list, prompts);
    list.Append(Entry("Steam", "jugador", "s", 10));
    if (rewritten) ReplaceOnDisk(vault(), Cipher("two_rows"));
    EXPECT_EQ(store.SaveVault(list, prompts), SaveResult::kDone);
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(Services(ReopenedList()).size(), 3u);
    EXPECT_TRUE(ConflictCopies(folder()).empty());
  }
}

// A vault that another computer stored while this list was open is merged
// in: its rows come, and what it removed from the list as loaded goes.
TEST_F(ConflictTest, AVaultChangedOnDiskIsMergedIn) {
  VaultStore store = NewLogin();
  EntryList list;
  ScriptedPrompts prompts;
  OpenTwoRows(store, list, prompts);
  list.Append(Entry("Steam", "jugador", "s", 10));
  ReplaceOnDisk(vault(), Cipher("backup_rows"));  // Gmail and the forum gone, two others
  EXPECT_EQ(store.SaveVault(list, prompts), SaveResult::kDone);
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].kind, "merged");
  EXPECT_NE(prompts.shown[0].text.find("2 entradas llegaron de la otra copia y 2 se quitaron"),
            std::string::npos);
  EXPECT_EQ(Services(list), (std::vector<std::string>{"Steam", "Paypal", "Mega"}));
  EXPECT_EQ(Services(ReopenedList()), (std::vector<std::string>{"Steam", "Paypal", "Mega"}));
  EXPECT_EQ(ReadTestFile(backup()), ReadTestFile(vault()));
  EXPECT_TRUE(ConflictCopies(folder()).empty());
}

// With no vault when the list was loaded, one that appeared meanwhile has
// nothing in common with it: both lists are kept whole.
TEST_F(ConflictTest, AVaultThatAppearedWhileOpenIsAddedTo) {
  fileio::DeleteFile(vault());
  fileio::DeleteFile(plain());
  VaultStore store = NewLogin();
  EntryList list;
  ScriptedPrompts prompts;
  ASSERT_EQ(store.OpenVault(list, prompts), OpenResult::kLoaded);
  list.Append(Entry("Steam", "jugador", "s", 10));
  WriteTestFile(vault(), Cipher("backup_rows"));
  EXPECT_EQ(store.SaveVault(list, prompts), SaveResult::kDone);
  EXPECT_EQ(Services(ReopenedList()), (std::vector<std::string>{"Steam", "Paypal", "Mega"}));
  EXPECT_TRUE(ConflictCopies(folder()).empty());
}

// A vault that vanished leaves nothing to lose, and a backup copy is only a
// copy of the vault: neither stops the store nor asks.
TEST_F(ConflictTest, AVanishedVaultOrAReplacedBackupIsStoredOver) {
  {
    VaultStore store = NewLogin();
    EntryList list;
    ScriptedPrompts prompts;
    OpenTwoRows(store, list, prompts);
    fileio::DeleteFile(vault());
    EXPECT_EQ(store.SaveVault(list, prompts), SaveResult::kDone);
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(Services(ReopenedList()).size(), 2u);
  }
  WriteTestFile(vault(), Cipher("two_rows"));
  WriteTestFile(backup(), Cipher("backup_rows"));
  VaultStore store = NewLogin();
  EntryList list;
  ScriptedPrompts prompts({true, true});  // open backup, use it
  OpenTwoRows(store, list, prompts);
  ASSERT_EQ(store.OpenBackupVault(list, prompts), BackupResult::kLoaded);
  ReplaceOnDisk(backup(), Cipher("two_rows"));
  EXPECT_EQ(store.SaveVault(list, prompts), SaveResult::kDone);
  ASSERT_EQ(prompts.shown.size(), 2u);
  EXPECT_EQ(Services(ReopenedList()), (std::vector<std::string>{"Paypal", "Mega"}));
  EXPECT_EQ(ReadTestFile(backup()), ReadTestFile(vault()));
  EXPECT_TRUE(ConflictCopies(folder()).empty());
}

// What pivra-cli import does: it cannot ask, so it refuses, and nothing changes.
TEST_F(ConflictTest, AStoreThatMayNotAskChangesNothing) {
  // Ask throws only for kStoreConflictCopy. The exception leaves SaveVault with the folder exactly
  // as it was after the replacement.
  class Refusing : public ScriptedPrompts {
   public:
    bool Ask(VaultQuestion question, const std::string& path) override {
      if (question == VaultQuestion::kStoreConflictCopy) throw std::runtime_error("refused");
      return ScriptedPrompts::Ask(question, path);
    }
  } prompts;
  VaultStore store = NewLogin();
  EntryList list;
  OpenTwoRows(store, list, prompts);
  list.Append(Entry("Steam", "jugador", "s", 10));
  ReplaceOnDisk(vault(), Cipher("empty_other_password"));
  const auto replaced = Snapshot(dir_.path());
  EXPECT_THROW(static_cast<void>(store.SaveVault(list, prompts)), std::runtime_error);
  EXPECT_EQ(Snapshot(dir_.path()), replaced);
}

// A conflict copy never takes a name that is already there.
TEST_F(ConflictTest, AConflictCopyNeverOverwritesAnExistingName) {
  VaultStore store = NewLogin();
  EntryList list;
  ScriptedPrompts prompts({true});
  OpenTwoRows(store, list, prompts);
  ReplaceOnDisk(vault(), Cipher("empty_other_password"));
  // Every name the next seconds could give is taken already.
  std::vector<std::string> taken;
  // Builds the names for the next five seconds with the same pattern the conflict-copy regex
  // checks, and creates each one.
  const std::time_t now = std::time(nullptr);
  for (std::time_t t = now; t < now + 5; ++t) {
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    taken.push_back(std::string("vst.datc.conflicto-") + stamp);
    WriteTestFile(folder() + taken.back(), "ya estaba");
  }
  EXPECT_EQ(store.SaveVault(list, prompts), SaveResult::kDone);
  std::vector<std::string> copies = ConflictCopies(folder());
  // One copy more than the names already taken: nothing existing was overwritten.
  ASSERT_EQ(copies.size(), taken.size() + 1);
  for (const std::string& name : taken) EXPECT_EQ(ReadTestFile(folder() + name), "ya estaba");
  const auto made = std::find_if(copies.begin(), copies.end(), [&](const std::string& n) {
    return std::find(taken.begin(), taken.end(), n) == taken.end();
  });
  ASSERT_NE(made, copies.end());
  // When the plain stamped name is taken, the store adds a "-2" suffix.
  EXPECT_TRUE(std::regex_match(*made, std::regex(R"(vst\.datc\.conflicto-\d{8}-\d{6}-2)")));
  EXPECT_EQ(ReadTestFile(folder() + *made), Cipher("two_rows"));
}

// ResetWindowFlags restores the flags a new main window starts with. The master password and the
// plain backup path stay those of the login.
TEST_F(VaultStoreTest, ANewMainWindowStartsWithFreshFlags) {
  WriteTestFile(vault(), Cipher("two_rows"));
  WriteTestFile(backup(), Cipher("backup_rows"));
  VaultStore store = NewLogin();
  EntryList list;
  ScriptedPrompts prompts({true});
  ASSERT_EQ(store.OpenVault(list, prompts), OpenResult::kLoaded);
  ASSERT_EQ(store.OpenBackupVault(list, prompts), BackupResult::kLoaded);
  store.ResetWindowFlags();
  EXPECT_TRUE(store.first_activation());
  EXPECT_FALSE(store.opened_from_backup());
  EXPECT_EQ(store.emails_file(), "");
  EXPECT_EQ(store.master_password().view(), kPassword);
  EXPECT_EQ(store.backup_plain_file(), backup_plain());
}

}  // namespace
}  // namespace pivra
