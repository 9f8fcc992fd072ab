/*
 * Builds the password health report from strength estimates made one per row. EstimateAllEntries
 * and EstimateRows split the rows among threads, and each thread writes its estimates into one
 * shared output vector. AuditEntries counts how many entries hold each non-empty password and
 * groups the repeated ones in list order. It then makes a finding for a row only when the row has
 * some problem. Marked rows stay in the findings and in the reuse groups, but add only to the
 * `marked` count. ProblemKeys and ProblemWords give a finding's flags in one fixed order.
 */
#include "passwords/password_audit.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "common/grouped_count.h"
#include "passwords/password_strength.h"

namespace pivra {
namespace {

// Below this many rows a second thread costs more than it saves.
constexpr std::size_t kRowsPerThread = 2000;

void EstimateSlice(const EntryList& list, const std::vector<std::size_t>& rows, std::size_t begin,
                   std::size_t end, std::vector<double>& out) {
  for (std::size_t k = begin; k < end; ++k) {
    // out.at checks the row against the size of out and throws std::out_of_range instead of
    // writing past its end.
    out.at(rows[k]) = EstimateEntryGuessesLog10(list.entry(rows[k]));
  }
}

// How many entries hold each non-empty password, and the group of those
// held more than once. The keys are views of the list's own texts, so no
// password is copied.
struct PasswordUse {
  std::size_t count = 0;
  std::size_t group = 0;
};
using PasswordUses = std::unordered_map<std::string_view, PasswordUse>;

// Empty passwords get no key, so every later uses.at call must skip them first, as both callers
// do.
PasswordUses CountPasswordUses(const EntryList& list) {
  PasswordUses uses;
  uses.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string& password = list.entry(i).password;
    if (!password.empty()) ++uses[password].count;
  }
  return uses;
}

// Fills the report's groups in list order and numbers each password's group.
void GroupReusedPasswords(const EntryList& list, PasswordUses& uses, AuditReport& report) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string& password = list.entry(i).password;
    if (password.empty()) continue;
    // This cannot throw, because CountPasswordUses keyed every non-empty password of this same
    // list.
    PasswordUse& use = uses.at(password);
    if (use.count < 2) continue;
    // Group numbers are kept plus one, so that 0 means "none yet".
    if (use.group == 0) {
      report.reused_groups.emplace_back();
      // Example: for the first reused password, emplace_back makes the size 1, so group holds 1
      // and its rows go to reused_groups[0].
      use.group = report.reused_groups.size();
    }
    report.reused_groups[use.group - 1].push_back(i);
  }
}

// A marked finding adds only to `marked` and returns before any of the problem counts.
void Count(const AuditFinding& finding, AuditReport& report) {
  if (finding.marked) {
    ++report.marked;
    return;
  }
  ++report.with_problems;
  report.empty += finding.empty ? 1 : 0;
  report.weak += finding.weak ? 1 : 0;
  report.reused += finding.reused() ? 1 : 0;
  report.old += finding.old ? 1 : 0;
  report.unreadable_date += finding.unreadable_date ? 1 : 0;
}

}  // namespace

double EstimateEntryGuessesLog10(const TData& entry) {
  return EstimateGuessesLog10(entry.password,
                              UserWords({entry.servicio, entry.usuario, entry.email}));
}

std::vector<double> EstimateAllEntries(const EntryList& list) {
  std::vector<std::size_t> rows(list.size());
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = i;
  std::vector<double> out(list.size(), 0.0);
  EstimateRows(list, rows, out);
  return out;
}

void EstimateRows(const EntryList& list, const std::vector<std::size_t>& rows,
                  std::vector<double>& out) {
  // hardware_concurrency may return 0, so at least one thread is assumed.
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  // Example: 5000 rows give 5000/2000+1 = 3 threads on an 8-core machine. Under 2000 rows give 1,
  // and the work runs inline.
  const std::size_t threads = std::min(cores, rows.size() / kRowsPerThread + 1);
  if (threads <= 1) {
    EstimateSlice(list, rows, 0, rows.size(), out);
    return;
  }
  // Each thread fills its own slice; the list is only read meanwhile. A
  // slice whose thread could not start is done here instead.
  std::vector<std::exception_ptr> errors(threads);
  // This is ceiling division: 5000 rows over 3 threads give slices of 1667, and the last slice
  // holds 1666. The min calls turn any slice past the end into an empty one.
  const std::size_t slice = (rows.size() + threads - 1) / threads;
  auto run_slice = [&](std::size_t t) {
    const std::size_t begin = std::min(rows.size(), t * slice);
    const std::size_t end = std::min(rows.size(), begin + slice);
    try {
      EstimateSlice(list, rows, begin, end, out);
    } catch (...) {
      errors[t] = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> workers;  // joined when they go
    workers.reserve(threads);
    // Counting starts at 1 because slice 0 always runs on the calling thread.
    std::size_t started = 1;
    try {
      for (; started < threads; ++started) workers.emplace_back(run_slice, started);
    } catch (const std::system_error&) {
      // No more threads to be had: the slices left are done below.
    }
    // This runs alongside the workers. Leaving the block joins every jthread, so errors is read
    // only after all slices have finished.
    run_slice(0);
    for (std::size_t t = started; t < threads; ++t) run_slice(t);
  }
  // Only the first error in slice order is rethrown. The other slices may already have filled
  // their part of out.
  for (const std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
}

AuditReport AuditEntries(const EntryList& list, const std::vector<double>& guesses_log10,
                         const CivilDate& today, const std::vector<bool>& marked) {
  if (guesses_log10.size() != list.size()) {
    throw std::invalid_argument("una estimación por entrada");
  }
  if (!marked.empty() && marked.size() != list.size()) {
    throw std::invalid_argument("una marca por entrada");
  }
  AuditReport report;
  report.total = list.size();
  PasswordUses uses = CountPasswordUses(list);
  GroupReusedPasswords(list, uses, report);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const TData& entry = list.entry(i);
    AuditFinding finding;
    finding.index = i;
    finding.guesses_log10 = guesses_log10[i];
    finding.empty = entry.password.empty();
    if (!finding.empty) {
      finding.weak = guesses_log10[i] < kWeakBelowGuessesLog10;
      const PasswordUse& use = uses.at(entry.password);
      if (use.count > 1) {
        finding.reused_count = use.count;
        // Groups are stored plus one, so subtracting gives the index into reused_groups.
        finding.reused_group = use.group - 1;
      }
    }
    // A date that cannot be read is a problem of its own, never "not old".
    const std::optional<CivilDate> date = ParseDateText(entry.creado);
    finding.unreadable_date = !date;
    finding.old = date && IsMoreThanYearsBefore(*date, kOldAfterYears, today);
    // A row with no problem gets no finding, so a marked row without problems is in no count.
    if (!finding.any()) continue;
    // An empty `marked` means no row is marked.
    finding.marked = !marked.empty() && marked[i];
    Count(finding, report);
    report.findings.push_back(finding);
  }
  return report;
}

AuditReport AuditEntries(const EntryList& list, const CivilDate& today,
                         const std::vector<bool>& marked) {
  return AuditEntries(list, EstimateAllEntries(list), today, marked);
}

std::vector<std::string> ProblemKeys(const AuditFinding& finding) {
  std::vector<std::string> keys;
  if (finding.empty) keys.emplace_back("empty");
  if (finding.weak) keys.emplace_back("weak");
  if (finding.reused()) keys.emplace_back("reused");
  if (finding.old) keys.emplace_back("old");
  if (finding.unreadable_date) keys.emplace_back("unreadable_date");
  return keys;
}

std::string ProblemWords(const AuditFinding& finding) {
  std::vector<std::string> words;
  if (finding.empty) words.emplace_back("contraseña vacía");
  if (finding.weak) words.emplace_back("débil");
  if (finding.reused()) {
    words.push_back("repetida en " + GroupedCount(finding.reused_count) + " entradas");
  }
  if (finding.old) words.push_back("antigua (más de " + std::to_string(kOldAfterYears) + " años)");
  if (finding.unreadable_date) words.emplace_back("fecha ilegible");
  std::string out;
  // The ", " goes only between words, and the result is empty when the finding has no problem.
  for (const std::string& word : words) out += (out.empty() ? "" : ", ") + word;
  return out;
}

}  // namespace pivra
