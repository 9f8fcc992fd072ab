#include "vault/vault_files.h"

#include "common/secret_file.h"

namespace pivra::vault_files {
namespace {

// Reads a whole file straight into fresh pages; false when it cannot be read
// (missing included). Running out of memory is thrown, not swallowed.
bool TryRead(const std::string& path, SecretPages& out, fileio::FileIdentity* identity) {
  try {
    out = fileio::ReadSecretFile(path, identity);
    return true;
  } catch (const fileio::FileError&) {
    out.clear();
    return false;
  }
}

}  // namespace

// Reads `path` when it is there. Only a name the system says does not exist
// is absent: a dangling link, a link loop or a name that cannot be examined
// is a file that could not be read.
ReadOutcome ReadIfThere(const std::string& path, SecretPages& out, fileio::FileIdentity* identity) {
  switch (fileio::Examine(path)) {
    case fileio::PathState::kAbsent:
      return ReadOutcome::kAbsent;
    case fileio::PathState::kUnexaminable:
      return ReadOutcome::kUnreadable;
    case fileio::PathState::kPresent:
      break;
  }
  return TryRead(path, out, identity) ? ReadOutcome::kRead : ReadOutcome::kUnreadable;
}

// What a load saw of a file it tried to read: kept to tell at the store
// whether another program changed it in between.
DiskVersion SeenVersion(ReadOutcome outcome, const fileio::FileIdentity& identity,
                        const SecretPages& bytes) {
  switch (outcome) {
    case ReadOutcome::kAbsent:
      return DiskVersion::Absent();
    case ReadOutcome::kUnreadable:
      return DiskVersion::Unreadable();
    case ReadOutcome::kRead:
      break;
  }
  return DiskVersion::Read(identity, bytes.bytes());
}

// What this program itself has just written at `path`: so that its next store
// does not take its own write for another program's.
DiskVersion StoredVersion(const std::string& path, const VersionId& id) {
  fileio::FileIdentity identity;
  try {
    identity = fileio::IdentityOf(path);
  } catch (const fileio::FileError&) {
    // Compared by content alone then: the identity never matches.
  }
  return DiskVersion::Known(identity, id);
}

DiskVersion StoredVersion(const std::string& path, const SecretBytes& bytes) {
  return StoredVersion(path, VersionIdOf({bytes.data(), bytes.size()}));
}

// What is at `path` now, as a load would have seen it.
DiskVersion VersionNow(const std::string& path) {
  SecretPages bytes;
  fileio::FileIdentity identity;
  const ReadOutcome outcome = ReadIfThere(path, bytes, &identity);
  return SeenVersion(outcome, identity, bytes);
}

// "AAAAMMDD-HHMMSS" of the local time `when`.
std::string TimeStamp(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

}  // namespace pivra::vault_files
