#include "vault/version_records.h"

#include <sodium.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <utility>

#include "common/file_io.h"
#include "common/sodium_start.h"

namespace pivra {
namespace {

constexpr unsigned char kMagic[8] = {'P', 'I', 'V', 'R', 'A', 'R', 'E', 'C'};
constexpr uint16_t kFormatVersion = 1;
constexpr std::size_t kMacBytes = 32;
constexpr const char* kRecordPrefix = "vst-";
constexpr const char* kRecordSuffix = ".rec";
constexpr std::size_t kHexIdChars = 2 * sizeof(VersionId);
// How far back a search goes: enough for a computer that was away for a few
// dozen stores, small enough that records stay few.
constexpr std::size_t kMostGenerations = 16;
constexpr std::size_t kMostRecordsRead = 64;
constexpr std::time_t kGraceSeconds = 3600;

// crypto_kdf's context and sub-key numbers for the record keys.
constexpr char kRecordContext[crypto_kdf_CONTEXTBYTES + 1] = "PivraRec";
constexpr uint64_t kMasterSubkey = 1;
constexpr uint64_t kDigestSubkey = 2;
constexpr uint64_t kMacSubkey = 3;
static_assert(crypto_kdf_KEYBYTES == 32);

// The key the record keys come from. For a modern user a sub-key of the
// vault key; for a classic one a digest of the password, which tells a
// guesser nothing the RC4 vault beside it does not.
SecretBytes MasterRecordKey(const Credentials& credentials) {
  SecretBytes master(crypto_kdf_KEYBYTES);
  if (credentials.modern()) {
    const SecretBytes& vault_key = credentials.key().key;
    crypto_kdf_derive_from_key(master.data(), master.size(), kMasterSubkey, kRecordContext,
                               vault_key.data());
    return master;
  }
  const std::string_view password = credentials.password().view();
  unsigned char personal[crypto_generichash_blake2b_PERSONALBYTES] = {
      'P', 'i', 'v', 'r', 'a', 'C', 'l', 'a', 's', 'i', 'c', 'R', 'e', 'c'};
  crypto_generichash_blake2b_salt_personal(master.data(), master.size(),
                                           reinterpret_cast<const unsigned char*>(password.data()),
                                           password.size(), nullptr, 0, nullptr, personal);
  return master;
}

SecretBytes SubKey(const SecretBytes& master, uint64_t id) {
  SecretBytes key(32);
  crypto_kdf_derive_from_key(key.data(), key.size(), id, kRecordContext, master.data());
  return key;
}

void PutLittle(std::vector<unsigned char>& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

uint64_t GetLittle(const unsigned char* p, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(p[i]) << (8 * i);
  return value;
}

std::string HexOf(const VersionId& id) {
  char text[kHexIdChars + 1];
  sodium_bin2hex(text, sizeof text, id.data(), id.size());
  return text;
}

// The id a record file's name gives, for names of the records' own shape.
std::optional<VersionId> IdOfName(const std::string& name) {
  const std::string prefix = kRecordPrefix, suffix = kRecordSuffix;
  if (name.size() != prefix.size() + kHexIdChars + suffix.size()) return std::nullopt;
  if (name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return std::nullopt;
  VersionId id{};
  std::size_t written = 0;
  if (sodium_hex2bin(id.data(), id.size(), name.data() + prefix.size(), kHexIdChars, nullptr,
                     &written, nullptr) != 0 ||
      written != id.size()) {
    return std::nullopt;
  }
  return id;
}

// Versions reachable from `roots` through the records, nearest first, each
// with its entries when they are known (a root's, or a record's).
struct Lineage {
  std::vector<VersionId> order;
  std::map<VersionId, std::vector<EntryDigest>> entries;
};

}  // namespace

VersionRecords::VersionRecords(std::string folder, const Credentials& credentials)
    : mac_key_((EnsureSodium(), SubKey(MasterRecordKey(credentials), kMacSubkey))),
      digester_(SubKey(MasterRecordKey(credentials), kDigestSubkey)),
      folder_(std::move(folder)) {}

std::string VersionRecords::PathOf(const VersionId& id) const {
  return folder_ + "/" + kRecordPrefix + HexOf(id) + kRecordSuffix;
}

void VersionRecords::Write(const VersionId& written,
                           const std::vector<KnownVersion>& parents) const {
  std::vector<unsigned char> bytes(kMagic, kMagic + sizeof kMagic);
  PutLittle(bytes, kFormatVersion, 2);
  PutLittle(bytes, parents.size(), 2);
  for (const KnownVersion& parent : parents) {
    bytes.insert(bytes.end(), parent.id.begin(), parent.id.end());
    PutLittle(bytes, parent.entries.size(), 4);
    for (const EntryDigest& d : parent.entries) bytes.insert(bytes.end(), d.begin(), d.end());
  }
  unsigned char mac[kMacBytes];
  crypto_generichash(mac, sizeof mac, bytes.data(), bytes.size(), mac_key_.data(), mac_key_.size());
  bytes.insert(bytes.end(), mac, mac + sizeof mac);
  fileio::WriteFileAtomic(PathOf(written), bytes.data(), bytes.size(), 0600,
                          fileio::Permissions::kExactly);
}

void VersionRecords::Forget(const VersionId& id) const noexcept {
  try {
    fileio::DeleteFile(PathOf(id));
  } catch (...) {
    // A record nothing leads to is removed later on.
  }
}

std::vector<KnownVersion> VersionRecords::ParentsOf(const VersionId& id) const {
  std::string bytes;
  try {
    bytes = fileio::ReadFile(PathOf(id));
  } catch (const fileio::FileError&) {
    return {};
  }
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  if (size < sizeof kMagic + 4 + kMacBytes || std::memcmp(p, kMagic, sizeof kMagic) != 0 ||
      GetLittle(p + 8, 2) != kFormatVersion) {
    return {};
  }
  unsigned char mac[kMacBytes];
  const std::size_t body = size - kMacBytes;
  crypto_generichash(mac, sizeof mac, p, body, mac_key_.data(), mac_key_.size());
  if (sodium_memcmp(mac, p + body, kMacBytes) != 0) return {};
  std::vector<KnownVersion> parents(GetLittle(p + 10, 2));
  std::size_t at = 12;
  for (KnownVersion& parent : parents) {
    if (body - at < parent.id.size() + 4) return {};
    std::memcpy(parent.id.data(), p + at, parent.id.size());
    const uint64_t count = GetLittle(p + at + parent.id.size(), 4);
    at += parent.id.size() + 4;
    if ((body - at) / sizeof(EntryDigest) < count) return {};
    parent.entries.resize(count);
    std::memcpy(parent.entries.data(), p + at, count * sizeof(EntryDigest));
    at += count * sizeof(EntryDigest);
  }
  if (at != body) return {};
  return parents;
}

namespace {

// Versions known by id alone, to start a trace from.
std::vector<KnownVersion> Unknown(const std::vector<VersionId>& ids) {
  std::vector<KnownVersion> versions;
  versions.reserve(ids.size());
  for (const VersionId& id : ids) versions.push_back(KnownVersion{id, {}});
  return versions;
}

Lineage Trace(const VersionRecords& records, const std::vector<KnownVersion>& roots) {
  Lineage lineage;
  std::deque<std::pair<VersionId, std::size_t>> queue;  // id, generation
  for (const KnownVersion& root : roots) {
    if (lineage.entries.count(root.id) != 0) continue;
    lineage.order.push_back(root.id);
    lineage.entries[root.id] = root.entries;
    queue.emplace_back(root.id, 0);
  }
  std::size_t reads = 0;
  while (!queue.empty() && reads < kMostRecordsRead) {
    const auto [id, generation] = queue.front();
    queue.pop_front();
    if (generation >= kMostGenerations) continue;
    ++reads;
    std::vector<KnownVersion> parents = records.ParentsOf(id);
    for (KnownVersion& parent : parents) {
      if (lineage.entries.count(parent.id) != 0) continue;
      lineage.order.push_back(parent.id);
      lineage.entries[parent.id] = std::move(parent.entries);
      queue.emplace_back(parent.id, generation + 1);
    }
  }
  return lineage;
}

}  // namespace

std::optional<std::vector<EntryDigest>> VersionRecords::CommonBase(
    const std::vector<VersionId>& ours, const KnownVersion& theirs) const {
  const Lineage our_side = Trace(*this, Unknown(ours));
  Lineage their_side = Trace(*this, {theirs});
  for (const VersionId& id : their_side.order) {
    if (our_side.entries.count(id) != 0) return std::move(their_side.entries[id]);
  }
  return std::nullopt;
}

std::vector<VersionId> VersionRecords::Ancestry(const std::vector<VersionId>& from) const {
  return Trace(*this, Unknown(from)).order;
}

void VersionRecords::RemoveUnreferenced(const std::vector<VersionId>& live) const noexcept {
  try {
    const Lineage reachable = Trace(*this, Unknown(live));
    const std::time_t now = std::time(nullptr);
    for (const std::string& name : fileio::NamesIn(folder_)) {
      const std::optional<VersionId> id = IdOfName(name);
      if (!id || reachable.entries.count(*id) != 0) continue;
      const std::string path = folder_ + "/" + name;
      struct stat st {};
      if (::lstat(path.c_str(), &st) != 0 || now - st.st_mtime < kGraceSeconds) continue;
      fileio::DeleteFile(path);
    }
  } catch (...) {
    // Records left behind cost a little room, nothing else.
  }
}

}  // namespace pivra
