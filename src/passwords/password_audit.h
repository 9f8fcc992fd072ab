// The password health report: which entries have an empty, weak, reused or
// old password, or a date that cannot be read. Passwords themselves never
// leave the list: findings carry only row indexes, counts and estimates, and
// reused passwords are told as groups of rows.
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
  // `creado` is no dd/mm/yyyy date of a real day (an empty one included), so
  // the password's age is unknown.
  bool unreadable_date = false;
  // The user marked the entry "No revisar": it is listed, but no count of
  // the report includes it.
  bool marked = false;
  // How many entries hold these same password bytes, this one included; 0
  // when no other entry does.
  std::size_t reused_count = 0;
  // When reused: its group in AuditReport::reused_groups.
  std::size_t reused_group = 0;
  double guesses_log10 = 0.0;

  bool reused() const { return reused_count != 0; }
  bool any() const { return empty || weak || reused() || old || unreadable_date; }
};

struct AuditReport {
  std::size_t total = 0;  // entries looked at
  // Entries with each problem, and with any; those marked "No revisar" are
  // in none of these counts.
  std::size_t empty = 0;
  std::size_t weak = 0;
  std::size_t reused = 0;
  std::size_t old = 0;
  std::size_t unreadable_date = 0;
  std::size_t with_problems = 0;
  std::size_t marked = 0;              // entries with a problem that are marked "No revisar"
  std::vector<AuditFinding> findings;  // the entries with a problem, in list order
  // The rows that share one password, each group in list order and the
  // groups in the order of their first rows. Marked rows are members too:
  // the others still share their password with them.
  std::vector<std::vector<std::size_t>> reused_groups;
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
// gives them). `marked` holds one flag per row, true for the rows marked "No
// revisar" (see review_marks.h), or nothing when none is. Throws
// std::invalid_argument when the number of estimates or of flags is not the
// list's.
AuditReport AuditEntries(const EntryList& list, const std::vector<double>& guesses_log10,
                         const CivilDate& today, const std::vector<bool>& marked = {});
// The same, estimating every row first.
AuditReport AuditEntries(const EntryList& list, const CivilDate& today,
                         const std::vector<bool>& marked = {});

// The finding's problems as keys, in this order: "empty", "weak", "reused",
// "old", "unreadable_date".
std::vector<std::string> ProblemKeys(const AuditFinding& finding);
// The same in words for people, joined by ", ": "contraseña vacía", "débil",
// "repetida en N entradas", "antigua (más de 2 años)", "fecha ilegible".
// Counts of 10.000 and more are grouped by thousands.
std::string ProblemWords(const AuditFinding& finding);

}  // namespace pivra
