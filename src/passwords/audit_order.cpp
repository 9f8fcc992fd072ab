#include "passwords/audit_order.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <unordered_map>

#include "common/spanish_collation.h"

namespace pivra {
namespace {

constexpr int kServicioField = 1;
constexpr int kUsuarioField = 2;
// The rank of what sorts after everything else, whichever the direction.
constexpr std::size_t kLast = std::numeric_limits<std::size_t>::max();

std::vector<std::size_t> ReportOrder(std::size_t count) {
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  return order;
}

// The list's own sort of a text field, kept to the rows that are findings:
// the report sorts exactly as the main list does.
std::vector<std::size_t> ByListField(const EntryList& list, const AuditReport& report, int field,
                                     SortDirection direction) {
  std::vector<std::size_t> place_of_row(list.size(), kLast);
  for (std::size_t k = 0; k < report.findings.size(); ++k) {
    place_of_row.at(report.findings[k].index) = k;
  }
  std::vector<std::size_t> order;
  order.reserve(report.findings.size());
  for (const std::uint32_t row : SortedRows(list, {field, direction})) {
    if (place_of_row[row] != kLast) order.push_back(place_of_row[row]);
  }
  return order;
}

// The findings by one number each (`rank[k]` for finding k), ties in the
// report's order; kLast after all others in both directions.
std::vector<std::size_t> ByRank(const std::vector<std::size_t>& rank, SortDirection direction) {
  std::vector<std::size_t> order = ReportOrder(rank.size());
  const bool descending = direction == SortDirection::kDescending;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if ((rank[a] == kLast) != (rank[b] == kLast)) return rank[b] == kLast;
    return descending ? rank[a] > rank[b] : rank[a] < rank[b];
  });
  return order;
}

// A report has few distinct problem texts: each is collated once, and the
// findings sort by its place among them.
std::vector<std::size_t> ProblemRanks(const AuditReport& report) {
  std::vector<std::string> words;
  words.reserve(report.findings.size());
  for (const AuditFinding& finding : report.findings) words.push_back(ProblemWords(finding));
  std::vector<std::string> distinct = words;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  const SpanishCollator collator;
  std::stable_sort(
      distinct.begin(), distinct.end(),
      [&](const std::string& a, const std::string& b) { return collator.Compare(a, b) < 0; });
  std::unordered_map<std::string, std::size_t> rank_of;
  std::size_t rank = 0;
  for (std::size_t i = 0; i < distinct.size(); ++i) {
    if (i != 0 && collator.Compare(distinct[i - 1], distinct[i]) != 0) ++rank;
    rank_of.emplace(distinct[i], rank);
  }
  std::vector<std::size_t> ranks;
  ranks.reserve(words.size());
  for (const std::string& word : words) ranks.push_back(rank_of.at(word));
  return ranks;
}

}  // namespace

std::vector<std::size_t> SortedFindings(const EntryList& list, const AuditReport& report,
                                        AuditColumn column, SortDirection direction) {
  if (direction == SortDirection::kStored) return ReportOrder(report.findings.size());
  std::vector<std::size_t> ranks;
  switch (column) {
    case AuditColumn::kService:
      return ByListField(list, report, kServicioField, direction);
    case AuditColumn::kUser:
      return ByListField(list, report, kUsuarioField, direction);
    case AuditColumn::kProblems:
      ranks = ProblemRanks(report);
      break;
    case AuditColumn::kGroup:
      for (const AuditFinding& finding : report.findings) {
        ranks.push_back(finding.reused() ? finding.reused_group : kLast);
      }
      break;
    case AuditColumn::kMarked:
      for (const AuditFinding& finding : report.findings) ranks.push_back(finding.marked ? 1 : 0);
      break;
  }
  return ByRank(ranks, direction);
}

}  // namespace pivra
