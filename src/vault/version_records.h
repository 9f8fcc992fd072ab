// What every store leaves in the backup folder so that two copies of one
// vault that went separate ways (two computers with a sync tool between
// them) can later be merged against a list they both came from.
//
// A version is a vault file's exact bytes, named by their digest. The record
// of a version holds the keyed digests of its entries and names the versions
// it was made from (the list the session loaded, and the copies merged into
// it). It holds no entry and gives no help to whoever guesses passwords: its
// keys come from the vault's own credentials. Each record is its own small
// file, named after the version and a tag of the keys, so two computers never
// write the same name:
//
//   vst-<version id, hex>-<key tag, hex>.rec
//
//   offset size
//        0    8  magic "PIVRAREC"
//        8    2  format version, little-endian: 1
//       10    2  number of parents P, little-endian
//       12 16*P  the parents' version ids
//     then   4  number of entries N, little-endian
//         16*N  the keyed digests of the version's entries, in its order
//   last    32  keyed BLAKE2b of every byte before it
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "accounts/credentials.h"
#include "common/secret.h"
#include "vault/disk_version.h"
#include "vault/entry_merge.h"

namespace pivra {

// A version, with the digests of its entries.
struct KnownVersion {
  VersionId id{};
  std::vector<EntryDigest> entries;
};

class VersionRecords {
 public:
  // The records kept in `folder` (the user's backup folder), keyed from
  // `credentials`: the same credentials give the same keys on every computer.
  VersionRecords(std::string folder, const Credentials& credentials);

  // What the digests in these records are made with.
  const EntryDigester& digester() const { return digester_; }

  // Records the version `written`: its entries' digests and the versions it
  // was made from. Throws fileio::FileError.
  void Write(const VersionId& written, const std::vector<EntryDigest>& entries,
             const std::vector<VersionId>& parents) const;
  // True when a record of `id` under these keys is on disk (not read).
  bool Has(const VersionId& id) const;
  // Removes the record of `id`, if any.
  void Forget(const VersionId& id) const noexcept;
  // What the record of `id` says; nullopt / empty when there is no record,
  // or one that fails its check (damage, another user's keys).
  std::optional<std::vector<EntryDigest>> EntriesOf(const VersionId& id) const;
  std::vector<VersionId> ParentsOf(const VersionId& id) const;

  // The entries of the nearest version that both `ours` (the versions our
  // list is known to come from) and `theirs` descend from, as far as the
  // records tell; nullopt when they tell of none. Digests under these keys.
  std::optional<std::vector<EntryDigest>> CommonBase(const std::vector<VersionId>& ours,
                                                     const KnownVersion& theirs) const;

  // Every version `from` leads to through the records, `from` included.
  std::vector<VersionId> Ancestry(const std::vector<VersionId>& from) const;

  // Removes the records under these keys that none of `live` (the versions
  // still on disk) leads to, except those written in the last hour: a sync
  // tool may have brought a record ahead of the file it belongs to. Records
  // under other keys (the other computer's, before both use one form) are
  // left alone.
  void RemoveUnreferenced(const std::vector<VersionId>& live) const noexcept;

 private:
  struct Record {
    std::vector<VersionId> parents;
    std::vector<EntryDigest> entries;
  };
  std::optional<Record> Read(const VersionId& id) const;
  std::string PathOf(const VersionId& id) const;

  SecretBytes mac_key_;
  EntryDigester digester_;
  std::string folder_;
  std::string key_tag_;  // hex, part of every record's name
};

}  // namespace pivra
