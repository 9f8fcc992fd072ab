// Any bytes as a user's vst.datc, opened the way the main window's first
// activation opens it (read, decrypt under a fixed password, parse). A load
// either succeeds with every row shown and none selected, or fails and leaves
// the window to try again; closing after a failure never touches the file.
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

namespace {

// The password of the seed vaults (made by tools/make_cipher_vectors.py).
constexpr char kPassword[] =
    "contrase\xc3\xb1"
    "a\xe2\x82\xac";
constexpr char kUser[] = "fuzz";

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
    char folder[] = "/tmp/pivra-open-vault-fuzz-XXXXXX";
    if (::mkdtemp(folder) == nullptr) std::abort();
    folder_ = folder;
    paths_ = std::make_unique<pivra::Paths>(folder_ + "/");
    pivra::fileio::MakeDirectories(paths_->backup_folder(kUser));
  }
  ~FuzzFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  const pivra::Paths& paths() const { return *paths_; }

 private:
  std::string folder_;
  std::unique_ptr<pivra::Paths> paths_;
};

// A plain write: the atomic one fsyncs, far too slow for every input.
void WriteVault(const std::string& path, const uint8_t* data, size_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const FuzzFolder folder;
  const pivra::Paths& paths = folder.paths();
  pivra::VaultStore store(paths, kUser, kPassword);
  WriteVault(store.vault_file(), data, size);

  pivra::EntryList list;
  DecliningPrompts prompts;
  const pivra::OpenResult result = store.OpenVault(list, prompts);
  if (result == pivra::OpenResult::kLoaded) {
    if (store.first_activation() || store.list_from_failed_load()) std::abort();
    if (list.VisibleCount() != list.size() || list.FirstSelected().has_value()) std::abort();
    return 0;
  }
  if (result != pivra::OpenResult::kFailed || !store.first_activation()) std::abort();
  if (store.SaveVault(list, prompts) != pivra::SaveResult::kDone) std::abort();
  const std::string after = pivra::fileio::ReadFile(store.vault_file());
  if (after != std::string(reinterpret_cast<const char*>(data), size)) std::abort();
  return 0;
}
