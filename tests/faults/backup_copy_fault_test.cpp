// A backup copy that cannot be written while the vault can: the one write of
// the program that the black-box runs cannot fail alone with an old backup in
// place, so it is failed here with the write-fault hook.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "accounts/paths.h"
#include "common/file_io.h"
#include "support/temp_dir.h"
#include "unit/cipher_vectors.h"
#include "vault/entry_list.h"
#include "vault/vault_store.h"

namespace pivra {
namespace {

using test::ReadTestFile;
using test::TempDir;
using test::WriteTestFile;

class RecordingPrompts : public VaultPrompts {
 public:
  bool Ask(VaultQuestion question, const std::string& path) override {
    shown.push_back("question " + std::to_string(static_cast<int>(question)) + " " + path);
    return question == VaultQuestion::kStoreConflictCopy;  // the safe answer
  }
  void Tell(VaultNotice notice, const std::string& path) override {
    shown.push_back("notice " + std::to_string(static_cast<int>(notice)) + " " + path);
  }
  void ReportError(const std::string& message) override { shown.push_back(message); }
  void ReportUnableToCreate(const std::string& path) override { shown.push_back(path); }
  std::vector<std::string> shown;
};

int NoSpaceForTheBackup(const std::string& target, std::size_t) {
  return target.ends_with("/bak/vst.datc") ? ENOSPC : 0;
}

// The files in a folder, but the records of versions a store leaves beside
// the backup (they hold no entry).
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (!name.ends_with(".rec")) names.push_back(name);
  }
  return names;
}

// A replaced file is a new file: the writer renames a fresh one over it.
ino_t InodeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(BackupCopyFault, AFailedCopyIsToldAndLeavesTheOldBackupWhole) {
  const test::CipherVectors vectors;
  const test::VaultVector& two_rows = vectors.vault("two_rows");
  TempDir dir;
  const Paths paths(dir.path());
  fileio::MakeDirectories(paths.backup_folder("ana"));
  WriteTestFile(paths.vault_file("ana"), two_rows.cipher);
  const std::string old_backup = "the backup copy of an earlier store";
  WriteTestFile(paths.backup_vault_file("ana"), old_backup);

  const ino_t vault_inode = InodeOf(paths.vault_file("ana"));

  VaultStore store(paths, "ana", two_rows.password);
  EntryList list;
  RecordingPrompts prompts;
  ASSERT_EQ(store.OpenVault(list, prompts), OpenResult::kLoaded);
  fileio::SetWriteFaultHookForTesting(&NoSpaceForTheBackup);
  const SaveResult saved = store.SaveVault(list, prompts);
  fileio::SetWriteFaultHookForTesting(nullptr);

  // A success, told for what it is: the list is stored, its backup copy is not.
  EXPECT_EQ(saved, SaveResult::kDone);
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(
      prompts.shown[0].rfind(
          "notice " + std::to_string(static_cast<int>(VaultNotice::kBackupNotRefreshed)) + " ", 0),
      0u);
  EXPECT_NE(prompts.shown[0].find(std::strerror(ENOSPC)), std::string::npos) << prompts.shown[0];
  EXPECT_EQ(BackupNotRefreshedText("sin espacio"),
            "la lista se guardó, pero la copia de respaldo no se actualizó: sin espacio");
  // The vault was stored (the same two rows, so the same bytes) ...
  EXPECT_EQ(ReadTestFile(paths.vault_file("ana")), two_rows.cipher);
  EXPECT_NE(InodeOf(paths.vault_file("ana")), vault_inode);
  // ... and the old backup copy is whole, with no temporary beside it.
  EXPECT_EQ(ReadTestFile(paths.backup_vault_file("ana")), old_backup);
  EXPECT_EQ(Names(paths.backup_folder("ana")), std::vector<std::string>{"vst.datc"});

  // The window stays open and stores again: its own write is no change made
  // by another program, so nothing is asked and no conflict copy is made.
  TData added;
  added.servicio = "Nuevo";
  list.Append(added);
  prompts.shown.clear();
  EXPECT_EQ(store.SaveVault(list, prompts), SaveResult::kDone);
  EXPECT_TRUE(prompts.shown.empty());
  for (const std::string& name : Names(paths.user_folder("ana"))) {
    EXPECT_EQ(name.find("conflicto"), std::string::npos) << name;
  }
  EXPECT_EQ(ReadTestFile(paths.backup_vault_file("ana")), ReadTestFile(paths.vault_file("ana")));
}

}  // namespace
}  // namespace pivra
