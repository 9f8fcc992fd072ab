// The order in which the security report lists its findings: the report's
// own (list order), or sorted by one of its columns, up or down. As in the
// main list, a header click goes up, down, then back (NextSortOnClick), and
// findings that sort alike keep the report's order in both directions.
#pragma once

#include <cstddef>
#include <vector>

#include "passwords/password_audit.h"
#include "vault/entry_list.h"
#include "vault/view_order.h"

namespace pivra {

enum class AuditColumn {
  kService,   // the entry's servicio, as text
  kUser,      // its usuario, as text
  kProblems,  // ProblemWords, as text
  kGroup,     // the reused password's group, by number; findings in no group last
  kMarked,    // "No revisar": the unmarked first
};

// The findings of `report` (made from `list`) as places in report.findings,
// in the order `direction` of `column` gives. Text sorts as SpanishCollator
// orders it: accents and case make no difference, ñ follows n.
std::vector<std::size_t> SortedFindings(const EntryList& list, const AuditReport& report,
                                        AuditColumn column, SortDirection direction);

}  // namespace pivra
