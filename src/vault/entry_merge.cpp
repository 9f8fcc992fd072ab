/*
 * Merges two entry lists by counting copies of each distinct entry value, where a value is known
 * only by a keyed digest of its fields and never by its text. MergeEntries digests both lists and
 * tallies base, ours and theirs copies per digest in one map. It then walks ours and then theirs,
 * appending a row only while that value's shared `kept` tally is below MergedCount, so theirs adds
 * only copies beyond those ours already supplied. Finally, rows that are new on both sides are
 * paired by service and user to flag entries that were edited twice.
 */
#include "vault/entry_merge.h"

#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "common/sodium_start.h"

namespace pivra {
namespace {

struct DigestHash {
  std::size_t operator()(const EntryDigest& digest) const noexcept {
    std::size_t out = 0;
    // The digest is keyed SipHash output, so its leading bytes serve directly as the bucket hash
    // and need no further mixing.
    std::memcpy(&out, digest.data(), sizeof out);  // already uniform
    return out;
  }
};

struct Counts {
  std::size_t base = 0;
  std::size_t ours = 0;
  std::size_t theirs = 0;
  std::size_t kept = 0;  // rows of the result so far
};

// Gives the number of copies of one value in the result. For example, b=2, o=3, t=1 is one side
// adding and the other removing, so it falls through to 3+1-2=2. With b=1, o=0, t=1 the t==b case
// returns o=0, so our deletion holds.
std::size_t MergedCount(const Counts& c) {
  const std::size_t b = c.base, o = c.ours, t = c.theirs;
  if (o == b) return t;
  if (t == b) return o;
  if (o >= b && t >= b) return std::max(o, t);
  if (o <= b && t <= b) return std::min(o, t);
  return o + t - b;
}

// Rows added on each side with the same service and user: one entry that
// both sides edited.
std::vector<std::size_t> TwoVersions(const EntryList& result,
                                     const std::vector<std::size_t>& ours_added,
                                     const std::vector<std::size_t>& theirs_added) {
  std::map<std::pair<std::string, std::string>, std::vector<std::size_t>> ours_by_name;
  for (std::size_t row : ours_added) {
    const TData& e = result.entry(row);
    ours_by_name[{e.servicio, e.usuario}].push_back(row);
  }
  std::vector<std::size_t> rows;
  for (std::size_t row : theirs_added) {
    const TData& e = result.entry(row);
    const auto found = ours_by_name.find({e.servicio, e.usuario});
    if (found == ours_by_name.end()) continue;
    rows.insert(rows.end(), found->second.begin(), found->second.end());
    // Clearing the group after its first match keeps our rows from being listed again when several
    // of their added rows share one service and user; each of those rows of theirs is still
    // listed.
    found->second.clear();
    rows.push_back(row);
  }
  // A later name can pair rows of ours that sit before rows already listed, so sorting is what
  // makes the indexes ascending.
  std::sort(rows.begin(), rows.end());
  return rows;
}

}  // namespace

EntryDigester::EntryDigester(SecretBytes key) : key_(std::move(key)) {
  EnsureSodium();
  if (key_.size() != crypto_shorthash_siphashx24_KEYBYTES) {
    throw std::invalid_argument("la clave de los resúmenes no tiene el tamaño debido");
  }
}

EntryDigester EntryDigester::WithRandomKey() {
  EnsureSodium();
  SecretBytes key(crypto_shorthash_siphashx24_KEYBYTES);
  randombytes_buf(key.data(), key.size());
  return EntryDigester(std::move(key));
}

EntryDigest EntryDigester::Of(const TData& entry, SecretBytes& scratch) const {
  // The fields one after another, each after its length, so that no two
  // entries run together into the same bytes; then SipHash-128 under the key.
  std::size_t size = 8;
  // The size starts at 8 for the trailing image field, and each text adds an 8-byte length plus
  // its bytes. The buffer at least doubles when it grows, and bytes past `size` left over from a
  // longer earlier entry are never hashed.
  for (int k = 0; k < kTextFieldCount; ++k) size += 8 + TextField(entry, k).size();
  if (scratch.size() < size) scratch.resize(std::max(size, 2 * scratch.size()));
  unsigned char* at = scratch.data();
  auto put_length = [&at](uint64_t length) {
    for (int i = 0; i < 8; ++i) *at++ = static_cast<unsigned char>(length >> (8 * i));
  };
  for (int k = 0; k < kTextFieldCount; ++k) {
    const std::string& text = TextField(entry, k);
    put_length(text.size());
    std::memcpy(at, text.data(), text.size());
    at += text.size();
  }
  // The image value goes in last, passed through uint32_t and written as 8 little-endian bytes
  // like the lengths.
  put_length(static_cast<uint32_t>(entry.imagen));
  EntryDigest digest{};
  crypto_shorthash_siphashx24(digest.data(), scratch.data(), size, key_.data());
  return digest;
}

EntryDigest EntryDigester::Of(const TData& entry) const {
  SecretBytes scratch;
  return Of(entry, scratch);
}

std::vector<EntryDigest> EntryDigester::Of(const EntryList& list) const {
  std::vector<EntryDigest> out;
  out.reserve(list.size());
  // The one buffer is reused for every row, so it reallocates only when an entry is larger than
  // every one before it.
  SecretBytes scratch(256);  // wiped when it goes
  for (std::size_t i = 0; i < list.size(); ++i) out.push_back(Of(list.entry(i), scratch));
  return out;
}

MergeOutcome MergeEntries(const std::vector<EntryDigest>& base, EntryList& ours,
                          const EntryList& theirs, const EntryDigester& digester) {
  const std::vector<EntryDigest> ours_digests = digester.Of(ours);
  const std::vector<EntryDigest> theirs_digests = digester.Of(theirs);
  std::unordered_map<EntryDigest, Counts, DigestHash> counts;
  // Each map slot holds all three tallies for one value plus `kept`, which both passes below
  // share.
  for (const EntryDigest& d : base) ++counts[d].base;
  for (const EntryDigest& d : ours_digests) ++counts[d].ours;
  for (const EntryDigest& d : theirs_digests) ++counts[d].theirs;

  MergeOutcome outcome;
  EntryList result;
  result.Reserve(ours.size() + theirs.size());
  std::vector<std::size_t> ours_added;  // rows of ours whose value the base lacks
  for (std::size_t i = 0; i < ours.size(); ++i) {
    // The earlier copies of a value in ours are kept, and later ones are dropped once `kept`
    // reaches the merged count. For example, with b=1, o=1, t=0 the o==b case gives 0, so our row
    // is dropped and counted as removed there.
    Counts& c = counts[ours_digests[i]];
    if (c.kept >= MergedCount(c)) {
      ++outcome.removed_there;
      continue;
    }
    ++c.kept;
    const EntryList::Row& row = ours.row(i);
    const std::size_t at = result.Append(row.data, row.layout, row.selected, row.hidden);
    // A base count of zero marks a value new since the base; only such rows can be paired by
    // TwoVersions.
    if (c.base == 0) ours_added.push_back(at);
  }
  std::vector<std::size_t> theirs_added;
  for (std::size_t i = 0; i < theirs.size(); ++i) {
    Counts& c = counts[theirs_digests[i]];
    // Because `kept` already counts our copies, theirs adds only the surplus. With b=0, o=1, t=2
    // the merged count is 2: ours keeps one and theirs adds one, appended without its selected or
    // hidden flag.
    if (c.kept >= MergedCount(c)) continue;
    ++c.kept;
    const std::size_t at = result.Append(theirs.entry(i), theirs.row(i).layout);
    if (c.base == 0) theirs_added.push_back(at);
    ++outcome.came_from_theirs;
  }
  outcome.two_versions = TwoVersions(result, ours_added, theirs_added);
  // Move-assigning replaces our rows in one step, and the indexes in two_versions now refer to
  // these rows.
  ours = std::move(result);
  return outcome;
}

}  // namespace pivra
