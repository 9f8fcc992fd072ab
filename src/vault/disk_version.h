// What a load read of a vault file, kept to tell at the next store whether
// another program (a sync tool, the user restoring a copy by hand, the same
// vault used on another computer) changed the file on disk in between.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "common/file_io.h"

namespace pivra {

// A version of a vault: a digest of its file's exact bytes.
using VersionId = std::array<unsigned char, 16>;
VersionId VersionIdOf(std::span<const unsigned char> file);

class DiskVersion {
 public:
  // Nothing was there (the system said "no such file").
  static DiskVersion Absent() { return DiskVersion(Kind::kAbsent); }
  // Something was there that could not be read.
  static DiskVersion Unreadable() { return DiskVersion(Kind::kUnreadable); }
  // These bytes were read from the file with this identity.
  static DiskVersion Read(const fileio::FileIdentity& identity,
                          std::span<const unsigned char> bytes);
  // The same when the bytes' version id is known already.
  static DiskVersion Known(const fileio::FileIdentity& identity, const VersionId& id);

  // True when `path` holds something else now: other bytes, a file where
  // there was none, none where there was one, a file that can no longer be
  // read. The identity is compared first; the file is read and digested only
  // when that differs. A path that cannot be examined at all (its folder
  // gone, a link loop) is no evidence of a change.
  bool ChangedAt(const std::string& path) const;

  // The version read; nullopt for an absent or unreadable file.
  std::optional<VersionId> id() const {
    if (kind_ != Kind::kRead) return std::nullopt;
    return digest_;
  }

 private:
  enum class Kind { kAbsent, kUnreadable, kRead };
  explicit DiskVersion(Kind kind) : kind_(kind) {}

  Kind kind_;
  fileio::FileIdentity identity_{};
  VersionId digest_{};
};

}  // namespace pivra
