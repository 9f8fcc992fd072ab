// Strength estimates of a vault's passwords made ahead of time, so that the
// health report waits only for the entries not estimated yet. An estimate is
// kept under a keyed hash (BLAKE2b with a random key of this run) of all it
// depends on: the password and the entry's service, user name and e-mail. An
// edited or added entry is simply not found, and no password is kept here.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "common/secret.h"
#include "vault/entry.h"
#include "vault/entry_list.h"

namespace pivra {

// Listening to a list, each list loaded is estimated in the background.
class PasswordEstimates : public EntryListListener {
 public:
  PasswordEstimates();
  // Stops the background run and waits for its thread.
  ~PasswordEstimates() override;
  PasswordEstimates(const PasswordEstimates&) = delete;
  PasswordEstimates& operator=(const PasswordEstimates&) = delete;

  // Starts estimating every entry of `list` on threads of their own, one per
  // processor, from a copy in wiped memory (the list may change meanwhile); a
  // run under way is stopped first. Without a thread to be had, nothing is
  // done ahead.
  void StartBackground(const EntryList& list);
  // True while a background run is estimating.
  bool BackgroundRunning() const { return running_ > 0; }
  void RowsReplaced(const EntryList& list) override { StartBackground(list); }
  // Stops the background run and waits for its thread; what it estimated is
  // kept.
  void StopBackground() noexcept;
  // Waits until the background run has estimated everything.
  void WaitForBackground() noexcept;

  // The estimate of every row of `list`, in list order: the ones known, and
  // the rest made now on every processor (and kept). The background run is
  // stopped first: the processors are better used on what is still missing.
  std::vector<double> EstimateAll(const EntryList& list);
  // One entry's estimate, known or made now (and kept).
  double Estimate(const TData& entry);

  // How many estimates are kept.
  std::size_t known() const;

  // What an estimate of each row of a list is kept under, in list order: a
  // window that follows the background run looks its rows up by these.
  using Digest = std::array<unsigned char, 16>;
  std::vector<Digest> DigestsOf(const EntryList& list) const;
  Digest DigestOf(const TData& entry) const;
  // Fills out[k] with the estimate kept for digests[k] and sets known[k];
  // returns how many are still unknown (their out[k] is left as it was).
  std::size_t LookUp(const std::vector<Digest>& digests, std::vector<double>& out,
                     std::vector<char>& known) const;

 private:
  struct DigestHash {
    std::size_t operator()(const Digest& digest) const noexcept;
  };

  Digest DigestOf(const unsigned char* record, std::size_t size) const;
  // `scratch` holds the entry's record meanwhile (wiped memory, reused).
  Digest DigestOf(const TData& entry, SecretBytes& scratch) const;
  void Keep(const Digest& digest, double guesses_log10);
  // Whether an estimate is kept under `digest`; it goes to `guesses_log10`
  // unless that is null.
  bool Knows(const Digest& digest, double* guesses_log10) const;
  // One worker of the background run over the records of a list, back to
  // back (record k from offsets[k] to offsets[k + 1]): the records k with
  // k % workers == worker.
  void Run(const std::stop_token& stop, const SecretBytes& records,
           const std::vector<std::size_t>& offsets, std::size_t worker,
           std::size_t workers) noexcept;

  SecretBytes key_;
  mutable std::mutex mutex_;  // guards known_
  std::unordered_map<Digest, double, DigestHash> known_;
  std::vector<std::jthread> workers_;
  std::atomic<int> running_ = 0;  // workers not yet done
};

}  // namespace pivra
