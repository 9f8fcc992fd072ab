// The check both vault-open fuzz targets make: any bytes as the user's vault
// file, opened the way the main window's first activation opens it. A load
// either succeeds with every row shown and none selected, or fails and leaves
// the file as it was, also when the window is closed after it.
#pragma once

#include <fcntl.h>
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "accounts/paths.h"
#include "common/file_io.h"
#include "vault/entry_list.h"
#include "vault/vault_store.h"

namespace fuzz {

inline constexpr char kUser[] = "fuzz";

class DecliningPrompts : public pivra::VaultPrompts {
 public:
  bool Ask(pivra::VaultQuestion, const std::string&) override { return false; }
  void Tell(pivra::VaultNotice, const std::string&) override {}
  void ReportError(const std::string&) override {}
  void ReportUnableToCreate(const std::string&) override {}
};

// A private folder for the run, removed when the fuzzer exits.
class FuzzFolder {
 public:
  FuzzFolder() {
    char folder[] = "/tmp/pivra-vault-fuzz-XXXXXX";
    if (::mkdtemp(folder) == nullptr) std::abort();
    folder_ = folder;
    paths_ = std::make_unique<pivra::Paths>(folder_ + "/");
    pivra::fileio::MakeDirectories(paths_->backup_folder(kUser));
  }
  ~FuzzFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  FuzzFolder(const FuzzFolder&) = delete;
  FuzzFolder& operator=(const FuzzFolder&) = delete;
  const pivra::Paths& paths() const { return *paths_; }

 private:
  std::string folder_;
  std::unique_ptr<pivra::Paths> paths_;
};

// A plain write: the atomic one fsyncs, far too slow for every input.
inline void WriteVault(const std::string& path, const uint8_t* data, size_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  ::close(fd);
}

// Opens `data` as the vault of a store made with `credentials`; aborts on any
// outcome other than the two above.
inline void CheckVaultOpen(pivra::Credentials credentials, const uint8_t* data, size_t size) {
  static const FuzzFolder folder;
  pivra::VaultStore store(folder.paths(), kUser, std::move(credentials));
  WriteVault(store.vault_file(), data, size);

  pivra::EntryList list;
  DecliningPrompts prompts;
  const pivra::OpenResult result = store.OpenVault(list, prompts);
  if (result == pivra::OpenResult::kLoaded) {
    if (store.first_activation() || store.list_from_failed_load()) std::abort();
    if (list.VisibleCount() != list.size() || list.FirstSelected().has_value()) std::abort();
    return;
  }
  if (result != pivra::OpenResult::kFailed || !store.first_activation()) std::abort();
  if (store.SaveVault(list, prompts) != pivra::SaveResult::kDone) std::abort();
  const std::string after = pivra::fileio::ReadFile(store.vault_file());
  if (after != std::string(reinterpret_cast<const char*>(data), size)) std::abort();
}

}  // namespace fuzz
