// The password health report: which entries have an empty, weak, reused or
// old password. Passwords themselves never leave the list: findings carry
// only row indexes, counts and estimates.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/civil_date.h"
#include "vault/entry.h"
#include "vault/entry_list.h"

namespace pivra {

// A password older than this many years (by its `creado` date) is old.
inline constexpr int kOldAfterYears = 2;

struct AuditFinding {
  std::size_t index = 0;  // the row's place in list order
  bool empty = false;     // no password at all (then neither weak nor reused)
  bool weak = false;      // fewer than 10^10 estimated guesses
  bool old = false;       // `creado` more than two years before today
  // How many entries hold these same password bytes, this one included; 0
  // when no other entry does.
  std::size_t reused_count = 0;
  double guesses_log10 = 0.0;

  bool reused() const { return reused_count != 0; }
  bool any() const { return empty || weak || reused() || old; }
};

struct AuditReport {
  std::size_t total = 0;  // entries looked at
  std::size_t empty = 0;  // entries with each problem
  std::size_t weak = 0;
  std::size_t reused = 0;
  std::size_t old = 0;
  std::vector<AuditFinding> findings;  // the entries with a problem, in list order
};

// zxcvbn's estimate for one entry's password, with the entry's service, user
// name and e-mail as words an attacker would try.
double EstimateEntryGuessesLog10(const TData& entry);

// The estimate of every row, in list order. This is the costly part of a
// report; it runs on every processor the machine has.
std::vector<double> EstimateAllEntries(const EntryList& list);

// The estimates of the rows `rows` of `list` into out[row] (`out` holds one
// per row of the list), on every processor the machine has.
void EstimateRows(const EntryList& list, const std::vector<std::size_t>& rows,
                  std::vector<double>& out);

// The report from estimates made before (one per row, as EstimateAllEntries
// gives them). Throws std::invalid_argument when their number is not the
// list's.
AuditReport AuditEntries(const EntryList& list, const std::vector<double>& guesses_log10,
                         const CivilDate& today);
// The same, estimating every row first.
AuditReport AuditEntries(const EntryList& list, const CivilDate& today);

// The finding's problems as keys, in this order: "empty", "weak", "reused", "old".
std::vector<std::string> ProblemKeys(const AuditFinding& finding);
// The same in words for people, joined by ", ": "contraseña vacía", "débil",
// "repetida en N entradas", "antigua (más de 2 años)".
std::string ProblemWords(const AuditFinding& finding);

}  // namespace pivra
