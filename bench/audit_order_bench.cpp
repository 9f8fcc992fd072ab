// How long the security report takes to order its findings when a header is
// clicked, at 100,000 entries of which about half have a problem: by service
// and by user name (the list's own Spanish sort, kept to the findings), by
// problem (its words, collated once per distinct text), by group and by mark.
//
//   build/bin/audit_order_bench
#include <benchmark/benchmark.h>

#include <vector>

#include "health_entries.h"
#include "passwords/audit_order.h"
#include "passwords/password_audit.h"

namespace {

using pivra::AuditColumn;
using pivra::SortDirection;

constexpr int kEntries = 100000;

struct Fixture {
  pivra::EntryList list = bench::MakeHealthList(kEntries);
  pivra::AuditReport report;

  Fixture() {
    // Made-up estimates, so that the bench times the order alone: every
    // third password is weak, and one entry in ten is marked.
    std::vector<double> estimates(list.size());
    std::vector<bool> marked(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      estimates[i] = i % 3 == 0 ? 5.0 : 15.0;
      marked[i] = i % 10 == 0;
    }
    report = pivra::AuditEntries(list, estimates, pivra::CivilDate{2026, 12, 14}, marked);
  }
};

const Fixture& Data() {
  static const Fixture fixture;
  return fixture;
}

void BM_SortFindings(benchmark::State& state, AuditColumn column, SortDirection direction) {
  const Fixture& data = Data();
  for (auto _ : state) {
    benchmark::DoNotOptimize(pivra::SortedFindings(data.list, data.report, column, direction));
  }
  state.counters["findings"] = static_cast<double>(data.report.findings.size());
}

BENCHMARK_CAPTURE(BM_SortFindings, service_up, AuditColumn::kService, SortDirection::kAscending)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortFindings, service_down, AuditColumn::kService, SortDirection::kDescending)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortFindings, user_up, AuditColumn::kUser, SortDirection::kAscending)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortFindings, problems_up, AuditColumn::kProblems, SortDirection::kAscending)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortFindings, group_up, AuditColumn::kGroup, SortDirection::kAscending)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortFindings, marked_up, AuditColumn::kMarked, SortDirection::kAscending)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
