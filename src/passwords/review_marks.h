// The entries the user marked "No revisar" in the security report: the
// report lists them but leaves them out of its counts. The marks live in a
// file of their own beside the vault, never in it, as keyed digests of whole
// entries: a change to any field of an entry changes its digest, so editing
// it clears its mark. The key comes from the vault's credentials (see
// side_file_keys.h): an unkeyed digest would let whoever holds the folder
// test guesses at a password without the key derivation's cost.
//
//   offset size
//        0    8  magic "PIVRANOR"
//        8    2  format version, little-endian: 1
//       10    4  number of marks N, little-endian
//       14 16*N  the marked entries' digests (SipHash-128), ascending
//   last    32  keyed BLAKE2b of every byte before it
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "accounts/credentials.h"
#include "common/secret.h"
#include "vault/entry.h"
#include "vault/entry_list.h"
#include "vault/entry_merge.h"

namespace pivra {

class ReviewMarks {
 public:
  // The marks kept in `path` (Paths::review_marks_file), under keys derived
  // from `credentials`. No file, or one that fails its check (damaged, or
  // written under other credentials, such as before a change of master
  // password), holds no mark. Throws fileio::FileError when the file is
  // there but cannot be read.
  ReviewMarks(std::string path, const Credentials& credentials);

  // One flag per row of `list`, true for the marked rows (as AuditEntries
  // takes them).
  std::vector<bool> MarkedRows(const EntryList& list) const;
  bool IsMarked(const TData& entry) const;
  // In memory only, until Store.
  void SetMarked(const TData& entry, bool marked);
  std::size_t size() const { return marks_.size(); }

  // Writes the marks whose entries are in `list` and forgets the others
  // (entries edited or deleted since they were marked). The file is replaced
  // whole or not at all; with no mark and no file, nothing is written.
  // Throws fileio::FileError, and then nothing is forgotten.
  void Store(const EntryList& list);

 private:
  void Read();

  std::string path_;
  EntryDigester digester_;
  SecretBytes mac_key_;
  std::vector<EntryDigest> marks_;  // ascending, no repeats
};

}  // namespace pivra
