/*
 * Loads, queries, edits and saves a sorted set of keyed entry digests kept in a MAC-checked side
 * file. The constructor derives two sub-keys from the credentials and reads the file; MarkedRows,
 * IsMarked and SetMarked then work on the in-memory set, which Store prunes to the entries still
 * in the list and writes back. A file that fails any check is read as holding no mark.
 */
#include "passwords/review_marks.h"

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

#include "common/file_io.h"
#include "vault/side_file_keys.h"

namespace pivra {
namespace {

constexpr unsigned char kMagic[8] = {'P', 'I', 'V', 'R', 'A', 'N', 'O', 'R'};
constexpr std::uint16_t kFormatVersion = 1;
// 8 magic bytes, 2 of version and 4 of count: 14 bytes before the first digest.
constexpr std::size_t kHeaderBytes = sizeof kMagic + 2 + 4;
constexpr std::size_t kMacBytes = 32;

// crypto_kdf's context and sub-key numbers for the marks' keys.
constexpr KeyContext kMarksContext = "PivraRev";
// Distinct sub-key numbers keep the digest key and the MAC key apart though both come from one
// master key.
constexpr std::uint64_t kDigestSubkey = 1;
constexpr std::uint64_t kMacSubkey = 2;

// Writes the low `bytes` bytes of value, least significant first; GetLittle reverses it.
void PutLittle(std::vector<unsigned char>& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

std::uint64_t GetLittle(const unsigned char* p, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return value;
}

}  // namespace

ReviewMarks::ReviewMarks(std::string path, const Credentials& credentials)
    : path_(std::move(path)),
      digester_(SideFileSubKey(SideFileMasterKey(credentials), kDigestSubkey, kMarksContext,
                               crypto_shorthash_siphashx24_KEYBYTES)),
      mac_key_(SideFileSubKey(SideFileMasterKey(credentials), kMacSubkey, kMarksContext)) {
  // Runs last, once the keys it needs are set.
  Read();
}

void ReviewMarks::Read() {
  std::string bytes;
  try {
    bytes = fileio::ReadFile(path_);
  } catch (const fileio::FileError& error) {
    // A missing file means no marks; any other read error propagates.
    if (error.code() == ENOENT) return;
    throw;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  if (size < kHeaderBytes + kMacBytes || std::memcmp(p, kMagic, sizeof kMagic) != 0 ||
      GetLittle(p + sizeof kMagic, 2) != kFormatVersion) {
    return;
  }
  const std::size_t body = size - kMacBytes;
  unsigned char mac[kMacBytes];
  crypto_generichash(mac, sizeof mac, p, body, mac_key_.data(), mac_key_.size());
  // Compared in constant time; a mismatch, as under other credentials, leaves the set empty.
  if (sodium_memcmp(mac, p + body, kMacBytes) != 0) return;
  const std::uint64_t count = GetLittle(p + sizeof kMagic + 2, 4);
  // The count must fill the body exactly: with N = 2 the file is 14 + 32 + 32 = 78 bytes.
  if (body - kHeaderBytes != count * sizeof(EntryDigest)) return;
  marks_.resize(count);
  if (count != 0) std::memcpy(marks_.data(), p + kHeaderBytes, count * sizeof(EntryDigest));
  // Restores the ascending, repeat-free order the binary searches and SetMarked rely on, whatever
  // the file held.
  std::sort(marks_.begin(), marks_.end());
  marks_.erase(std::unique(marks_.begin(), marks_.end()), marks_.end());
}

std::vector<bool> ReviewMarks::MarkedRows(const EntryList& list) const {
  std::vector<bool> marked(list.size(), false);
  if (marks_.empty()) return marked;
  const std::vector<EntryDigest> digests = digester_.Of(list);
  for (std::size_t i = 0; i < digests.size(); ++i) {
    marked[i] = std::binary_search(marks_.begin(), marks_.end(), digests[i]);
  }
  return marked;
}

bool ReviewMarks::IsMarked(const TData& entry) const {
  return std::binary_search(marks_.begin(), marks_.end(), digester_.Of(entry));
}

void ReviewMarks::SetMarked(const TData& entry, bool marked) {
  const EntryDigest digest = digester_.Of(entry);
  // lower_bound gives both the presence test and the insertion point, so the set stays sorted and
  // marking twice adds nothing.
  const auto at = std::lower_bound(marks_.begin(), marks_.end(), digest);
  const bool present = at != marks_.end() && *at == digest;
  if (marked && !present) marks_.insert(at, digest);
  if (!marked && present) marks_.erase(at);
}

void ReviewMarks::Store(const EntryList& list) {
  std::vector<EntryDigest> kept;
  if (!marks_.empty()) {
    // set_intersection needs both sides sorted; since marks_ has no repeats, an entry present
    // twice in the list still yields its digest once.
    std::vector<EntryDigest> present = digester_.Of(list);
    std::sort(present.begin(), present.end());
    std::set_intersection(marks_.begin(), marks_.end(), present.begin(), present.end(),
                          std::back_inserter(kept));
  }
  // With the file present, an empty set is still written so that old marks do not survive.
  if (kept.empty() && fileio::Examine(path_) == fileio::PathState::kAbsent) {
    marks_.clear();
    return;
  }
  std::vector<unsigned char> bytes(kMagic, kMagic + sizeof kMagic);
  bytes.reserve(kHeaderBytes + kept.size() * sizeof(EntryDigest) + kMacBytes);
  PutLittle(bytes, kFormatVersion, 2);
  PutLittle(bytes, kept.size(), 4);
  for (const EntryDigest& d : kept) bytes.insert(bytes.end(), d.begin(), d.end());
  unsigned char mac[kMacBytes];
  crypto_generichash(mac, sizeof mac, bytes.data(), bytes.size(), mac_key_.data(), mac_key_.size());
  bytes.insert(bytes.end(), mac, mac + sizeof mac);
  fileio::WriteFileAtomic(path_, bytes.data(), bytes.size(), 0600, fileio::Permissions::kExactly);
  // Replaced only after the write returned, so a throw leaves marks_ as it was.
  marks_ = std::move(kept);
}

}  // namespace pivra
