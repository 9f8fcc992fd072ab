/*
 * Writes, reads and prunes the small keyed record files that tie each vault version to its
 * entries' digests and to the versions it was made from. The constructor derives three sub-keys
 * from the side files' master key: the MAC key, the digester's key and a name tag. Every path
 * PathOf builds carries that tag, so records made under other credentials are never picked up by
 * name. Write lays out the magic, the format version, the parents, the entries and a keyed BLAKE2b
 * tag; Read checks the tag before it trusts any count. Trace walks parents breadth-first under
 * depth and read limits, and CommonBase, Ancestry and RemoveUnreferenced all build on it.
 */
#include "vault/version_records.h"

#include <sodium.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <deque>
#include <set>
#include <utility>

#include "common/file_io.h"
#include "common/sodium_start.h"
#include "vault/side_file_keys.h"

namespace pivra {
namespace {

constexpr unsigned char kMagic[8] = {'P', 'I', 'V', 'R', 'A', 'R', 'E', 'C'};
constexpr uint16_t kFormatVersion = 1;
constexpr std::size_t kMacBytes = 32;
constexpr const char* kRecordPrefix = "vst-";
constexpr const char* kRecordSuffix = ".rec";
constexpr std::size_t kHexIdChars = 2 * sizeof(VersionId);
// Two hex digits per byte of a VersionId, the length of the id part of a record's name.
constexpr std::size_t kKeyTagBytes = 4;
// How far back a search goes: enough for a computer that was away for a few
// dozen stores, small enough that records stay few.
constexpr std::size_t kMostGenerations = 16;
// Bounds the ParentsOf reads of one Trace, however wide the graph is; kMostGenerations bounds its
// depth.
constexpr std::size_t kMostRecordsRead = 64;
// RemoveUnreferenced spares an unreachable record whose modification time is less than this many
// seconds old.
constexpr std::time_t kGraceSeconds = 3600;

// crypto_kdf's context and sub-key numbers for the record keys, taken from
// the side files' master key.
constexpr KeyContext kRecordContext = "PivraRec";
constexpr uint64_t kDigestSubkey = 2;
constexpr uint64_t kMacSubkey = 3;
constexpr uint64_t kTagSubkey = 4;

SecretBytes SubKey(const SecretBytes& master, uint64_t id, std::size_t size = 32) {
  return SideFileSubKey(master, id, kRecordContext, size);
}

// Low byte first: PutLittle(out, 1, 2) pushes 0x01 then 0x00, and GetLittle reads them back as 1.
void PutLittle(std::vector<unsigned char>& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

uint64_t GetLittle(const unsigned char* p, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(p[i]) << (8 * i);
  return value;
}

// sodium_bin2hex also writes a terminating NUL, hence the extra character that pop_back drops.
std::string HexOf(const unsigned char* bytes, std::size_t size) {
  std::string text(2 * size + 1, '\0');
  sodium_bin2hex(text.data(), text.size(), bytes, size);
  text.pop_back();
  return text;
}

// The id a record file's name gives, for names of the records' own shape
// under the key tag `tag`.
std::optional<VersionId> IdOfName(const std::string& name, const std::string& tag) {
  const std::string prefix = kRecordPrefix;
  std::string suffix = "-";
  suffix.append(tag).append(kRecordSuffix);
  // The length test comes first, so hex2bin below reads exactly the id's hex digits. A name under
  // another key tag fails the suffix test.
  if (name.size() != prefix.size() + kHexIdChars + suffix.size()) return std::nullopt;
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return std::nullopt;
  VersionId id{};
  std::size_t written = 0;
  if (sodium_hex2bin(id.data(), id.size(), name.data() + prefix.size(), kHexIdChars, nullptr,
                     &written, nullptr) != 0 ||
      written != id.size()) {
    return std::nullopt;
  }
  return id;
}

}  // namespace

// EnsureSodium runs through the comma operator in mac_key_'s initializer, the first member
// declared, so sodium is started before any key is derived.
VersionRecords::VersionRecords(std::string folder, const Credentials& credentials)
    : mac_key_((EnsureSodium(), SubKey(SideFileMasterKey(credentials), kMacSubkey))),
      digester_(SubKey(SideFileMasterKey(credentials), kDigestSubkey,
                       crypto_shorthash_siphashx24_KEYBYTES)),
      folder_(std::move(folder)) {
  const SecretBytes tag = SubKey(SideFileMasterKey(credentials), kTagSubkey, 16);
  // Only the first four of the sixteen sub-key bytes go into names, as eight hex characters.
  key_tag_ = HexOf(tag.data(), kKeyTagBytes);
}

std::string VersionRecords::PathOf(const VersionId& id) const {
  std::string path = folder_;
  path.append("/").append(kRecordPrefix).append(HexOf(id.data(), id.size()));
  path.append("-").append(key_tag_).append(kRecordSuffix);
  return path;
}

void VersionRecords::Write(const VersionId& written, const std::vector<EntryDigest>& entries,
                           const std::vector<VersionId>& parents) const {
  std::vector<unsigned char> bytes(kMagic, kMagic + sizeof kMagic);
  // The 8 covers the 2-byte version, the 2-byte parent count and the 4-byte entry count.
  bytes.reserve(sizeof kMagic + 8 + 16 * (parents.size() + entries.size()) + kMacBytes);
  PutLittle(bytes, kFormatVersion, 2);
  PutLittle(bytes, parents.size(), 2);
  for (const VersionId& parent : parents) bytes.insert(bytes.end(), parent.begin(), parent.end());
  PutLittle(bytes, entries.size(), 4);
  for (const EntryDigest& d : entries) bytes.insert(bytes.end(), d.begin(), d.end());
  unsigned char mac[kMacBytes];
  // The MAC covers every byte written so far, the magic and version included.
  crypto_generichash(mac, sizeof mac, bytes.data(), bytes.size(), mac_key_.data(), mac_key_.size());
  bytes.insert(bytes.end(), mac, mac + sizeof mac);
  fileio::WriteFileAtomic(PathOf(written), bytes.data(), bytes.size(), 0600,
                          fileio::Permissions::kExactly);
}

bool VersionRecords::Has(const VersionId& id) const {
  return fileio::Examine(PathOf(id)) == fileio::PathState::kPresent;
}

void VersionRecords::Forget(const VersionId& id) const noexcept {
  try {
    fileio::DeleteFile(PathOf(id));
  } catch (...) {
    // A record nothing leads to is removed later on.
  }
}

std::optional<VersionRecords::Record> VersionRecords::Read(const VersionId& id) const {
  std::string bytes;
  try {
    bytes = fileio::ReadFile(PathOf(id));
  } catch (const fileio::FileError&) {
    return std::nullopt;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  // 48 bytes is the smallest record: magic, version, both counts and the MAC, with no parents and
  // no entries.
  if (size < sizeof kMagic + 8 + kMacBytes || std::memcmp(p, kMagic, sizeof kMagic) != 0 ||
      GetLittle(p + 8, 2) != kFormatVersion) {
    return std::nullopt;
  }
  unsigned char mac[kMacBytes];
  const std::size_t body = size - kMacBytes;
  crypto_generichash(mac, sizeof mac, p, body, mac_key_.data(), mac_key_.size());
  // The MAC is checked before any count is used, so a damaged file or one made with other keys
  // gives nullopt.
  if (sodium_memcmp(mac, p + body, kMacBytes) != 0) return std::nullopt;
  Record record;
  const std::size_t parents = GetLittle(p + 10, 2);
  std::size_t at = 12;
  // Dividing avoids overflow in parents * 16. For example, a 48-byte file leaves 4 bytes after the
  // parent count; 4 / 16 is 0, so any nonzero count is refused.
  if ((body - at) / sizeof(VersionId) < parents) return std::nullopt;
  record.parents.resize(parents);
  if (parents != 0) std::memcpy(record.parents.data(), p + at, parents * sizeof(VersionId));
  at += parents * sizeof(VersionId);
  if (body - at < 4) return std::nullopt;
  const uint64_t count = GetLittle(p + at, 4);
  at += 4;
  // The entries must fill the rest exactly; bytes left over or missing fail the read.
  if ((body - at) != count * sizeof(EntryDigest)) return std::nullopt;
  record.entries.resize(count);
  if (count != 0) std::memcpy(record.entries.data(), p + at, count * sizeof(EntryDigest));
  return record;
}

std::optional<std::vector<EntryDigest>> VersionRecords::EntriesOf(const VersionId& id) const {
  std::optional<Record> record = Read(id);
  if (!record) return std::nullopt;
  return std::move(record->entries);
}

std::vector<VersionId> VersionRecords::ParentsOf(const VersionId& id) const {
  std::optional<Record> record = Read(id);
  // A missing or failing record gives no parents, so Trace stops there as it would at a version
  // with none.
  if (!record) return {};
  return std::move(record->parents);
}

namespace {

// A record's temporary file that a store killed while writing it left
// behind (".vst-<id>-<tag>.rec.tmp-XXXXXX"): each record has its own name,
// so no later write of the same name would clear it.
bool IsLeftoverTemporary(const std::string& name) {
  // The compare checks for the "vst-" prefix just after the leading dot.
  return name.starts_with(".") &&
         name.find(kRecordSuffix + std::string(".tmp-")) != std::string::npos &&
         name.compare(1, std::string(kRecordPrefix).size(), kRecordPrefix) == 0;
}

// Versions reachable from `roots` through the records, nearest first.
std::vector<VersionId> Trace(const VersionRecords& records, const std::vector<VersionId>& roots) {
  // Each id appears once in `order`: roots first, in the order given, then parents in
  // breadth-first order.
  std::vector<VersionId> order;
  std::set<VersionId> seen;
  std::deque<std::pair<VersionId, std::size_t>> queue;  // id, generation
  for (const VersionId& root : roots) {
    if (!seen.insert(root).second) continue;
    order.push_back(root);
    queue.emplace_back(root, 0);
  }
  std::size_t reads = 0;
  while (!queue.empty() && reads < kMostRecordsRead) {
    const auto [id, generation] = queue.front();
    queue.pop_front();
    // An id at generation 16 is still listed, but its parents are not read.
    if (generation >= kMostGenerations) continue;
    ++reads;
    for (const VersionId& parent : records.ParentsOf(id)) {
      if (!seen.insert(parent).second) continue;
      order.push_back(parent);
      queue.emplace_back(parent, generation + 1);
    }
  }
  return order;
}

}  // namespace

std::optional<std::vector<EntryDigest>> VersionRecords::CommonBase(
    const std::vector<VersionId>& ours, const KnownVersion& theirs) const {
  const std::vector<VersionId> our_side = Trace(*this, ours);
  const std::set<VersionId> known(our_side.begin(), our_side.end());
  // Their side is walked nearest first. The first version also reached from ours wins; if that is
  // theirs.id itself, its entries come from `theirs` without a read.
  for (const VersionId& id : Trace(*this, {theirs.id})) {
    if (known.count(id) == 0) continue;
    if (id == theirs.id) return theirs.entries;
    // A shared version whose record cannot be read is passed over for the next shared one.
    if (std::optional<std::vector<EntryDigest>> entries = EntriesOf(id)) return entries;
  }
  return std::nullopt;
}

std::vector<VersionId> VersionRecords::Ancestry(const std::vector<VersionId>& from) const {
  return Trace(*this, from);
}

void VersionRecords::RemoveUnreferenced(const std::vector<VersionId>& live) const noexcept {
  try {
    const std::vector<VersionId> reachable = Trace(*this, live);
    const std::set<VersionId> keep(reachable.begin(), reachable.end());
    const std::time_t now = std::time(nullptr);
    for (const std::string& name : fileio::NamesIn(folder_)) {
      // Leftover temporaries are deleted whatever their age.
      if (IsLeftoverTemporary(name)) {
        std::string path = folder_;
        fileio::DeleteFile(path.append("/").append(name));
        continue;
      }
      // Only names under this instance's key tag are considered, so other keys' records are kept.
      const std::optional<VersionId> id = IdOfName(name, key_tag_);
      if (!id || keep.count(*id) != 0) continue;
      std::string path = folder_;
      path.append("/").append(name);
      struct stat st {};
      // For example, an unreachable record changed ten minutes ago is kept; one changed two hours
      // ago is deleted. A failing lstat also keeps the file.
      if (::lstat(path.c_str(), &st) != 0 || now - st.st_mtime < kGraceSeconds) continue;
      fileio::DeleteFile(path);
    }
  } catch (...) {
    // Records left behind cost a little room, nothing else.
  }
}

}  // namespace pivra
