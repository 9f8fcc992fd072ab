#include "passwords/password_estimates.h"

#include <sodium.h>

#include <sys/resource.h>
#include <unistd.h>
#include "common/sodium_start.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "passwords/password_audit.h"
#include "passwords/password_strength.h"

namespace pivra {
namespace {

constexpr int kRecordFields = 4;
constexpr int kBackgroundNice = 10;

// An entry's record: what its estimate depends on, each field after its
// length, so that no two different entries give the same bytes.
void AppendRecord(const TData& entry, SecretBytes& out) {
  for (const std::string* field :
       {&entry.password, &entry.servicio, &entry.usuario, &entry.email}) {
    const std::uint64_t size = field->size();
    unsigned char length[sizeof size];
    std::memcpy(length, &size, sizeof size);
    out.insert(out.end(), length, length + sizeof size);
    out.insert(out.end(), field->begin(), field->end());
  }
}

// The fields of a record that AppendRecord wrote: password, service, user
// name, e-mail.
std::array<std::string_view, kRecordFields> ReadRecord(const unsigned char* record) {
  std::array<std::string_view, kRecordFields> fields;
  for (std::string_view& field : fields) {
    std::uint64_t size = 0;
    std::memcpy(&size, record, sizeof size);
    record += sizeof size;
    field = {reinterpret_cast<const char*>(record), static_cast<std::size_t>(size)};
    record += size;
  }
  return fields;
}

}  // namespace

std::size_t PasswordEstimates::DigestHash::operator()(const Digest& digest) const noexcept {
  // The digest is already uniform: its first bytes make a good bucket number.
  std::size_t out = 0;
  std::memcpy(&out, digest.data(), sizeof out);
  return out;
}

PasswordEstimates::PasswordEstimates() : key_(crypto_generichash_KEYBYTES) {
  EnsureSodium();
  randombytes_buf(key_.data(), key_.size());
}

PasswordEstimates::~PasswordEstimates() {
  StopBackground();
}

PasswordEstimates::Digest PasswordEstimates::DigestOf(const unsigned char* record,
                                                      std::size_t size) const {
  Digest digest{};
  crypto_generichash(digest.data(), digest.size(), record, size, key_.data(), key_.size());
  return digest;
}

PasswordEstimates::Digest PasswordEstimates::DigestOf(const TData& entry,
                                                      SecretBytes& scratch) const {
  scratch.clear();
  AppendRecord(entry, scratch);
  return DigestOf(scratch.data(), scratch.size());
}

void PasswordEstimates::Keep(const Digest& digest, double guesses_log10) {
  const std::lock_guard<std::mutex> lock(mutex_);
  known_[digest] = guesses_log10;
}

bool PasswordEstimates::Knows(const Digest& digest, double* guesses_log10) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto found = known_.find(digest);
  if (found == known_.end()) return false;
  if (guesses_log10 != nullptr) *guesses_log10 = found->second;
  return true;
}

std::size_t PasswordEstimates::known() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return known_.size();
}

void PasswordEstimates::StartBackground(const EntryList& list) {
  StopBackground();
  SecretBytes records;
  std::vector<std::size_t> offsets;
  offsets.reserve(list.size() + 1);
  for (std::size_t i = 0; i < list.size(); ++i) {
    offsets.push_back(records.size());
    AppendRecord(list.entry(i), records);
  }
  offsets.push_back(records.size());
  try {
    // The copy goes with the thread: it is wiped as soon as the run ends.
    worker_ = std::jthread([this, records = std::move(records), offsets = std::move(offsets)](
                               const std::stop_token& stop) { Run(stop, records, offsets); });
  } catch (const std::system_error&) {
    // No thread to be had: the report estimates everything when it opens.
  }
}

void PasswordEstimates::Run(const std::stop_token& stop, const SecretBytes& records,
                            const std::vector<std::size_t>& offsets) noexcept {
  // Below the windows' priority, so that typing stays as quick as without
  // it (Linux gives each thread its own nice value); if refused, it runs as is.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kBackgroundNice);
  try {
    for (std::size_t k = 0; k + 1 < offsets.size() && !stop.stop_requested(); ++k) {
      const unsigned char* record = records.data() + offsets[k];
      const Digest digest = DigestOf(record, offsets[k + 1] - offsets[k]);
      if (Knows(digest, nullptr)) continue;
      const auto [password, servicio, usuario, email] = ReadRecord(record);
      Keep(digest, EstimateGuessesLog10(password, UserWords({servicio, usuario, email})));
    }
  } catch (...) {
    // Out of memory, most likely: whatever is missing is estimated when the
    // report opens, where a failure can be told.
  }
}

void PasswordEstimates::StopBackground() noexcept {
  if (!worker_.joinable()) return;
  worker_.request_stop();
  WaitForBackground();
}

void PasswordEstimates::WaitForBackground() noexcept {
  if (!worker_.joinable()) return;
  try {
    worker_.join();
  } catch (const std::system_error&) {
    // Only a thread joining itself fails, and no estimate calls this.
  }
}

std::vector<double> PasswordEstimates::EstimateAll(const EntryList& list) {
  StopBackground();
  std::vector<double> out(list.size(), 0.0);
  std::vector<Digest> digests(list.size());
  std::vector<std::size_t> missing;
  SecretBytes scratch;
  for (std::size_t i = 0; i < list.size(); ++i) {
    digests[i] = DigestOf(list.entry(i), scratch);
    if (!Knows(digests[i], &out[i])) missing.push_back(i);
  }
  EstimateRows(list, missing, out);
  for (std::size_t i : missing) Keep(digests[i], out[i]);
  return out;
}

double PasswordEstimates::Estimate(const TData& entry) {
  SecretBytes scratch;
  const Digest digest = DigestOf(entry, scratch);
  double guesses_log10 = 0.0;
  if (Knows(digest, &guesses_log10)) return guesses_log10;
  guesses_log10 = EstimateEntryGuessesLog10(entry);
  Keep(digest, guesses_log10);
  return guesses_log10;
}

}  // namespace pivra
