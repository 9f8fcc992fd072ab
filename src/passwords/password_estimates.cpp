#include "passwords/password_estimates.h"

#include <sodium.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "common/sodium_start.h"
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
  // Shared by the workers, wiped when the last of them lets it go.
  auto records = std::make_shared<SecretBytes>();
  auto offsets = std::make_shared<std::vector<std::size_t>>();
  offsets->reserve(list.size() + 1);
  for (std::size_t i = 0; i < list.size(); ++i) {
    offsets->push_back(records->size());
    AppendRecord(list.entry(i), *records);
  }
  offsets->push_back(records->size());
  const std::size_t workers = std::max(1u, std::thread::hardware_concurrency());
  try {
    for (std::size_t w = 0; w < workers; ++w) {
      ++running_;
      try {
        workers_.emplace_back([this, records, offsets, w, workers](const std::stop_token& stop) {
          Run(stop, *records, *offsets, w, workers);
        });
      } catch (...) {
        --running_;
        throw;
      }
    }
  } catch (const std::system_error&) {
    // No (more) threads to be had: the report estimates what is missing when it opens.
  }
}

void PasswordEstimates::Run(const std::stop_token& stop, const SecretBytes& records,
                            const std::vector<std::size_t>& offsets, std::size_t worker,
                            std::size_t workers) noexcept {
  // Below the windows' priority, so that typing stays as quick as without
  // it (Linux gives each thread its own nice value); if refused, it runs as is.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kBackgroundNice);
  try {
    for (std::size_t k = worker; k + 1 < offsets.size() && !stop.stop_requested(); k += workers) {
      const unsigned char* record = records.data() + offsets[k];
      const Digest digest = DigestOf(record, offsets[k + 1] - offsets[k]);
      if (Knows(digest, nullptr)) continue;
      const auto [password, servicio, usuario, email] = ReadRecord(record);
      Keep(digest, EstimateGuessesLog10(password, UserWords({servicio, usuario, email})));
    }
  } catch (...) {
    // Out of memory, most likely: whatever is missing is estimated when the
    // report asks for it, where a failure can be told.
  }
  --running_;
}

void PasswordEstimates::StopBackground() noexcept {
  for (std::jthread& worker : workers_) worker.request_stop();
  WaitForBackground();
}

void PasswordEstimates::WaitForBackground() noexcept {
  for (std::jthread& worker : workers_) {
    if (!worker.joinable()) continue;
    try {
      worker.join();
    } catch (const std::system_error&) {
      // Only a thread joining itself fails, and no estimate calls this.
    }
  }
  workers_.clear();
}

PasswordEstimates::Digest PasswordEstimates::DigestOf(const TData& entry) const {
  SecretBytes scratch;
  return DigestOf(entry, scratch);
}

std::vector<PasswordEstimates::Digest> PasswordEstimates::DigestsOf(const EntryList& list) const {
  std::vector<Digest> digests(list.size());
  SecretBytes scratch;
  for (std::size_t i = 0; i < list.size(); ++i) digests[i] = DigestOf(list.entry(i), scratch);
  return digests;
}

std::size_t PasswordEstimates::LookUp(const std::vector<Digest>& digests, std::vector<double>& out,
                                      std::vector<char>& known) const {
  out.resize(digests.size(), 0.0);
  known.resize(digests.size(), 0);
  std::size_t unknown = 0;
  const std::lock_guard<std::mutex> lock(mutex_);
  for (std::size_t i = 0; i < digests.size(); ++i) {
    if (known[i]) continue;
    const auto found = known_.find(digests[i]);
    if (found == known_.end()) {
      ++unknown;
      continue;
    }
    out[i] = found->second;
    known[i] = 1;
  }
  return unknown;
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
