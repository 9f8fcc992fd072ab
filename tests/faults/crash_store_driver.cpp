// Stores a user's vault exactly as the main window does (OpenVault at the
// first activation, SaveVault at closing), so that the crash tests can kill a
// real store at any moment without a window. Between the two it toggles a
// trailing "*" on every entry's comments, which makes the stored list differ
// from the loaded one in every row: the two lists are the "old" and the "new"
// vault the tests expect to find on disk.
//
//   pivra_crash_store_driver <executable folder ending in "/"> <user> [--conflict]
//
// The master password is read from the first line of standard input and
// checked as the login window does, for a user in either form. Progress
// goes to standard output, one line each: "opened <rows>", "storing" (just
// before SaveVault), "stored <microseconds>". Exit status: 0 stored, 2 bad use,
// 3 the store reported an error, 4 the password was refused or the vault could
// not be opened.
//
// With --conflict, the driver waits after "opened" for one more line of
// standard input, while the test replaces the vault on disk as another
// computer would; the store then merges it, or, when this password cannot
// read it, asks about it, and the driver keeps both (the list goes to a
// conflict copy beside the vault).
#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "accounts/paths.h"
#include "accounts/user_unlock.h"
#include "common/secret.h"
#include "vault/entry_list.h"
#include "vault/vault_store.h"

namespace {

// No one to answer: every question is No, every report goes to stderr. The
// changed-vault question is answered "keep both" when the run expects it.
class DriverPrompts : public pivra::VaultPrompts {
 public:
  explicit DriverPrompts(bool conflict_expected) : conflict_expected_(conflict_expected) {}
  bool Ask(pivra::VaultQuestion question, const std::string& path) override {
    if (question == pivra::VaultQuestion::kStoreConflictCopy && conflict_expected_) {
      ++conflicts;
      return true;
    }
    std::cerr << "question " << static_cast<int>(question) << ": " << path << '\n';
    ++reports;
    return false;
  }
  void Tell(pivra::VaultNotice notice, const std::string& path) override {
    std::cerr << "warning " << static_cast<int>(notice) << ": " << path << '\n';
    ++reports;
  }
  void ReportError(const std::string& message) override {
    std::cerr << "error: " << message << '\n';
    ++reports;
  }
  void ReportUnableToCreate(const std::string& path) override {
    std::cerr << "error: unable to create " << path << '\n';
    ++reports;
  }
  void TellMerged(const pivra::MergeReport&) override { ++merges; }
  int reports = 0;
  int conflicts = 0;
  int merges = 0;

 private:
  bool conflict_expected_;
};

void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// Builds the toggled list afresh: editing rows in place moves the list's
// search text each time, far too slow for tens of thousands of rows.
void ToggleCommentMarks(pivra::EntryList& list) {
  pivra::EntryList toggled;
  toggled.Reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const pivra::EntryList::Row& row = list.row(i);
    pivra::TData data = row.data;
    std::string& comments = data.comentarios;
    if (!comments.empty() && comments.back() == '*') {
      comments.pop_back();
    } else {
      comments.push_back('*');
    }
    toggled.Append(std::move(data), row.layout, row.selected, row.hidden);
  }
  list = std::move(toggled);
}

int Run(const std::string& exe_folder, const std::string& user, bool conflict) {
  std::string typed;
  std::getline(std::cin, typed);
  const pivra::Paths paths(exe_folder);
  std::optional<pivra::Credentials> credentials = pivra::UnlockUser(paths, user, typed);
  pivra::WipeString(typed);
  if (!credentials) return 4;
  pivra::VaultStore store(paths, user, std::move(*credentials));

  DriverPrompts prompts(conflict);
  pivra::EntryList list;
  if (store.OpenVault(list, prompts) != pivra::OpenResult::kLoaded || prompts.reports != 0) {
    return 4;
  }
  Say("opened " + std::to_string(list.size()));
  ToggleCommentMarks(list);
  if (conflict) {
    std::string go;
    std::getline(std::cin, go);  // the vault has been replaced meanwhile
  }

  Say("storing");
  const auto start = std::chrono::steady_clock::now();
  const pivra::SaveResult result = store.SaveVault(list, prompts);
  const auto took = std::chrono::steady_clock::now() - start;
  // A changed vault is either merged or, unreadable, kept beside: once.
  if (result != pivra::SaveResult::kDone || prompts.reports != 0 ||
      prompts.conflicts + prompts.merges != (conflict ? 1 : 0)) {
    return 3;
  }
  Say("stored " +
      std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool conflict = argc == 4 && std::string(argv[3]) == "--conflict";
  if (argc != 3 && !conflict) {
    std::cerr << "usage: " << argv[0]
              << " <executable folder/> <user> [--conflict]  (password on stdin)\n";
    return 2;
  }
  try {
    return Run(argv[1], argv[2], conflict);
  } catch (const std::exception& e) {
    std::cerr << "unexpected: " << e.what() << '\n';
    return 5;
  }
}
