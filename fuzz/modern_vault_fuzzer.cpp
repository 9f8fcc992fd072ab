// Any bytes as the vst.datx of a user in the modern form, opened the way the
// main window's first activation opens it (read, authenticate and decrypt
// under a fixed key, parse). A load either succeeds with every row shown, or
// fails and leaves the file as it was, also when the window is closed.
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

constexpr char kUser[] = "fuzz";

// The vault key of the seed vaults: the first "kdf" line of
// tests/fixtures/modern_vectors.txt (salt 00..0f, opslimit 1, memlimit 8192).
pivra::VaultKey SeedKey() {
  static const unsigned char kKey[] = {0xa5, 0x8f, 0xa2, 0x3d, 0xb4, 0xf6, 0x68, 0x89,
                                       0x1b, 0xc3, 0xc8, 0xd0, 0xa4, 0x0f, 0x02, 0xaa,
                                       0xe3, 0x0b, 0x7b, 0x5d, 0xc3, 0x54, 0xcc, 0xdd,
                                       0x36, 0xdb, 0xae, 0x13, 0xe6, 0xfb, 0xa2, 0xbf};
  pivra::VaultKey key;
  key.params = pivra::KdfParams{pivra::kArgon2id13, 1, 8192};
  for (std::size_t i = 0; i < key.salt.size(); ++i) key.salt[i] = static_cast<unsigned char>(i);
  key.key.assign(kKey, kKey + sizeof kKey);
  return key;
}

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
    char folder[] = "/tmp/pivra-modern-vault-fuzz-XXXXXX";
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
  pivra::VaultStore store(paths, kUser, pivra::Credentials::Modern(SeedKey()));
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
