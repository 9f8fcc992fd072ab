// How long the password health report takes for 1,000, 10,000 and 100,000
// entries (the strength estimate of every password is the cost): cold, and
// opened after the main window's background run has estimated the list it
// loaded; how long that run takes; and how long one strength estimate takes
// for 128-character passwords, the longest the generator makes. The last line
// sums it up for comparison from commit to commit:
//   report100k_ms=N report100k_after_loading_ms=N background100k_ms=N ...
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "health_entries.h"
#include "median_reporter.h"
#include "passwords/password_audit.h"
#include "passwords/password_estimates.h"
#include "passwords/password_generator.h"
#include "passwords/password_strength.h"
#include "vault/entry_list.h"

namespace {

using pivra::EntryList;
using pivra::TData;

const std::vector<int> kSizes = {1000, 10000, 100000};
constexpr int kLargest = 100000;
constexpr pivra::CivilDate kToday{2026, 12, 14};

std::map<int, EntryList>* g_lists = nullptr;

// What the report window and `pivra-cli audit` do: estimate, then audit.
void BM_Report(benchmark::State& state) {
  const EntryList& list = g_lists->at(static_cast<int>(state.range(0)));
  std::size_t found = 0;
  for (auto _ : state) found = pivra::AuditEntries(list, kToday).findings.size();
  state.counters["with_problems"] = static_cast<double>(found);
}

// What the report window does when it opens after the background run over
// the loaded list has ended: look every entry up, then audit.
void BM_ReportAfterLoading(benchmark::State& state) {
  const EntryList& list = g_lists->at(static_cast<int>(state.range(0)));
  pivra::PasswordEstimates estimates;
  estimates.StartBackground(list);
  estimates.WaitForBackground();
  std::size_t found = 0;
  for (auto _ : state) {
    found = pivra::AuditEntries(list, estimates.EstimateAll(list), kToday).findings.size();
  }
  state.counters["with_problems"] = static_cast<double>(found);
}

// The background run itself, from the copy of the list to its last estimate:
// how long after loading the report opens without waiting.
void BM_BackgroundRun(benchmark::State& state) {
  const EntryList& list = g_lists->at(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto estimates = std::make_unique<pivra::PasswordEstimates>();
    estimates->StartBackground(list);
    estimates->WaitForBackground();
    state.PauseTiming();  // dropping the estimates is not part of it
    estimates.reset();
    state.ResumeTiming();
  }
}

// The estimates alone on one processor, to see what the threads bring.
void BM_EstimateOneThread(benchmark::State& state) {
  const EntryList& list = g_lists->at(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      benchmark::DoNotOptimize(pivra::EstimateEntryGuessesLog10(list.entry(i)));
    }
  }
}

// The report after one edit: one estimate again, the audit over all rows.
void BM_RefreshAfterEdit(benchmark::State& state) {
  const EntryList& list = g_lists->at(static_cast<int>(state.range(0)));
  std::vector<double> estimates = pivra::EstimateAllEntries(list);
  for (auto _ : state) {
    estimates[0] = pivra::EstimateEntryGuessesLog10(list.entry(0));
    benchmark::DoNotOptimize(pivra::AuditEntries(list, estimates, kToday));
  }
}

// One keystroke's estimate for 128-character passwords of several kinds.
void BM_Strength128(benchmark::State& state, std::string password) {
  const std::vector<std::string> words = pivra::UserWords({"Gmail", "ana.garcia", "ana@gmail.com"});
  double log10 = 0;
  for (auto _ : state) log10 = pivra::EstimateGuessesLog10(password, words);
  state.counters["guesses_log10"] = log10;
}

std::string Repeat(const std::string& piece) {
  std::string out;
  while (out.size() < 128) out += piece;
  return out.substr(0, 128);
}

void Register() {
  for (auto [name, fn] : {std::pair{"report", &BM_Report},
                          {"report_after_loading", &BM_ReportAfterLoading},
                          {"background_run", &BM_BackgroundRun},
                          {"estimate_one_thread", &BM_EstimateOneThread},
                          {"refresh_after_edit", &BM_RefreshAfterEdit}}) {
    auto* b = benchmark::RegisterBenchmark(name, fn);
    for (int rows : kSizes) b->Arg(rows);
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);
  }
  pivra::GeneratorOptions longest;
  longest.length = 128;
  const std::vector<std::pair<std::string, std::string>> kinds = {
      {"strength128_generated", std::string(pivra::GeneratePassword(longest).view())},
      {"strength128_words", Repeat("correcthorsebatterystaple")},
      {"strength128_keyboard", Repeat("qwertyuiop1234567890")},
      {"strength128_one_letter", std::string(128, 'a')},
      {"strength128_user_words", Repeat("ana.garcia@gmail.com")},
  };
  for (const auto& [name, password] : kinds) {
    benchmark::RegisterBenchmark(name.c_str(), BM_Strength128, password)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::map<int, EntryList> lists;
  for (int rows : kSizes) lists.emplace(rows, bench::MakeHealthList(rows));
  g_lists = &lists;
  Register();
  benchmark::Initialize(&argc, argv);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string largest = std::to_string(kLargest);
  std::printf(
      "\nreport100k_ms=%.1f report100k_after_loading_ms=%.1f background100k_ms=%.1f "
      "estimate100k_one_thread_ms=%.1f refresh100k_ms=%.1f strength128_max_ms=%.3f\n",
      reporter.Median("report", largest), reporter.Median("report_after_loading", largest),
      reporter.Median("background_run", largest), reporter.Median("estimate_one_thread", largest),
      reporter.Median("refresh_after_edit", largest), reporter.MaxStartingWith("strength128_"));
  benchmark::Shutdown();
  return 0;
}
