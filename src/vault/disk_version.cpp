#include "vault/disk_version.h"

#include <sodium.h>

#include "common/secret_file.h"
#include "common/sodium_start.h"

namespace pivra {

DiskVersion DiskVersion::Read(const fileio::FileIdentity& identity,
                              std::span<const unsigned char> bytes) {
  DiskVersion version(Kind::kRead);
  version.identity_ = identity;
  version.digest_ = VersionIdOf(bytes);
  return version;
}

DiskVersion DiskVersion::Known(const fileio::FileIdentity& identity, const VersionId& id) {
  DiskVersion version(Kind::kRead);
  version.identity_ = identity;
  version.digest_ = id;
  return version;
}

VersionId VersionIdOf(std::span<const unsigned char> file) {
  EnsureSodium();
  VersionId id{};
  crypto_generichash(id.data(), id.size(), file.data(), file.size(), nullptr, 0);
  return id;
}

bool DiskVersion::ChangedAt(const std::string& path) const {
  switch (fileio::Examine(path)) {
    case fileio::PathState::kAbsent:
      return kind_ != Kind::kAbsent;
    case fileio::PathState::kUnexaminable:
      // Nothing there can be read, so nothing there can be lost: the store
      // goes ahead and reports what stops it (a folder gone, a link loop).
      return false;
    case fileio::PathState::kPresent:
      break;
  }
  if (kind_ != Kind::kRead) return true;
  try {
    if (fileio::IdentityOf(path) == identity_) return false;
    // Another file, or the same one touched: only other bytes are a change.
    const SecretPages bytes = fileio::ReadSecretFile(path);
    return VersionIdOf(bytes.bytes()) != digest_;
  } catch (const fileio::FileError&) {
    return true;  // there, but no longer readable: not what was loaded
  }
}

}  // namespace pivra
