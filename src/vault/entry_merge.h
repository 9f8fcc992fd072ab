// Merging two lists of one user's entries that came from a common earlier
// list (a sync tool brought the other computer's vault while this one had it
// open), or, without one, adding to a list what another lacks.
//
// Entries have no identifiers, so whole entries are compared: the ten fields
// of an entry (not the row flags the vault stream also carries). For each
// distinct entry value, with b copies in the base, o in ours and t in
// theirs, the result has:
//   o = b: t copies (only they changed it);  t = b: o copies (only we did);
//   both at least b: max(o, t);  both at most b: min(o, t);
//   otherwise (one side added copies, the other removed some): o + t - b.
// So an addition on either side stays, a deletion on one side holds when the
// other side left that entry alone, and an entry deleted on one side and
// edited on the other keeps the edit (the edit is a new value). An entry
// edited on both sides keeps both versions.
//
// The order of the result: our rows in our order, less those the other side
// removed (the later copies of a value go first), then the rows that came
// from theirs, in their order.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "common/secret.h"
#include "vault/entry.h"
#include "vault/entry_list.h"

namespace pivra {

// What tells entry values apart without keeping them: a keyed digest of the
// ten fields (SipHash-128, fast enough to run over every entry at each store).
using EntryDigest = std::array<unsigned char, 16>;

class EntryDigester {
 public:
  // `key` (16 bytes) keys every digest; the same key gives the same digests
  // on every computer.
  explicit EntryDigester(SecretBytes key);
  // Digests that mean something for this run only (a merge with no common base).
  static EntryDigester WithRandomKey();
  EntryDigest Of(const TData& entry) const;
  std::vector<EntryDigest> Of(const EntryList& list) const;

 private:
  // With a buffer of the caller's, grown as needed, for a run over a list.
  EntryDigest Of(const TData& entry, SecretBytes& scratch) const;

  SecretBytes key_;
};

struct MergeOutcome {
  std::size_t came_from_theirs = 0;  // rows of theirs added to ours
  std::size_t removed_there = 0;     // rows of ours dropped because theirs removed them
  // Rows of the result (indexes) holding an entry that both sides changed
  // into different values: both versions are kept. They are told apart from
  // other additions as one added on each side with the same service and user.
  std::vector<std::size_t> two_versions;
  bool changed() const { return came_from_theirs != 0 || removed_there != 0; }
};

// Makes `ours` the merge of ours and `theirs` from `base` (the digests of the
// common earlier list; empty for none: then nothing is removed and what
// theirs has more is added). Rows kept from ours keep their flags; rows from
// theirs come shown and not selected. `ours` is replaced in one step, so its
// listeners hear of it once.
MergeOutcome MergeEntries(const std::vector<EntryDigest>& base, EntryList& ours,
                          const EntryList& theirs, const EntryDigester& digester);

}  // namespace pivra
