// Reading and naming a user's vault files, shared by the store's parts.
#pragma once

#include <ctime>
#include <string>

#include "common/file_io.h"
#include "common/secret.h"
#include "vault/disk_version.h"

namespace pivra::vault_files {

inline constexpr mode_t kVaultMode = 0600;

enum class ReadOutcome { kRead, kAbsent, kUnreadable };

// Reads `path` when it is there. Only a name the system says does not exist
// is absent: a dangling link, a link loop or a name that cannot be examined
// is a file that could not be read. Running out of memory is thrown.
ReadOutcome ReadIfThere(const std::string& path, SecretPages& out,
                        fileio::FileIdentity* identity = nullptr);

// What a load saw of a file it tried to read: kept to tell at the store
// whether another program changed it in between.
DiskVersion SeenVersion(ReadOutcome outcome, const fileio::FileIdentity& identity,
                        const SecretPages& bytes);

// What this program itself has just written at `path`: so that its next store
// does not take its own write for another program's.
DiskVersion StoredVersion(const std::string& path, const SecretBytes& bytes);
// The same with the bytes' version id already computed.
DiskVersion StoredVersion(const std::string& path, const VersionId& id);

// What is at `path` now, as a load would have seen it.
DiskVersion VersionNow(const std::string& path);

// "AAAAMMDD-HHMMSS" of the local time `when`.
std::string TimeStamp(std::time_t when);

}  // namespace pivra::vault_files
