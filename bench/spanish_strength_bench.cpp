// What matching the Spanish word lists adds to the strength estimate: one
// keystroke's estimate for 128-character passwords of several kinds (the
// longest the generator makes), and the security report's cost per password,
// zxcvbn alone (as before the Spanish lists) against the whole estimate, over
// the made-up vault of the report's benchmarks. The first use also reads the
// compiled-in index: timed once, before the rest. The last line sums it up:
//   first_use_ms=N strength128_max_ms=N report_zxcvbn_only_us=N report_with_spanish_us=N
// Build and run: cmake --build build-bench --target spanish_strength_bench
//                build-bench/bin/spanish_strength_bench
#include <benchmark/benchmark.h>
#include <zxcvbn.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "health_entries.h"
#include "median_reporter.h"
#include "passwords/password_audit.h"
#include "passwords/password_generator.h"
#include "passwords/password_strength.h"
#include "passwords/spanish_matches.h"
#include "vault/entry_list.h"

namespace {

constexpr int kReportEntries = 10000;
const pivra::EntryList* g_list = nullptr;

// One keystroke's estimate, as the strength meter makes it.
void BM_Strength128(benchmark::State& state, std::string password) {
  const std::vector<std::string> words = pivra::UserWords({"Gmail", "ana.garcia", "ana@gmail.com"});
  double log10 = 0;
  for (auto _ : state) log10 = pivra::EstimateGuessesLog10(password, words);
  state.counters["guesses_log10"] = log10;
}

// The report's estimate of every password, per password.
void BM_ReportWithSpanish(benchmark::State& state) {
  for (auto _ : state) {
    for (std::size_t i = 0; i < g_list->size(); ++i) {
      benchmark::DoNotOptimize(pivra::EstimateEntryGuessesLog10(g_list->entry(i)));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(g_list->size()));
}

// The same with zxcvbn alone, as the estimate was before the Spanish lists.
void BM_ReportZxcvbnOnly(benchmark::State& state) {
  for (auto _ : state) {
    for (std::size_t i = 0; i < g_list->size(); ++i) {
      const pivra::TData& entry = g_list->entry(i);
      const std::vector<std::string> words =
          pivra::UserWords({entry.servicio, entry.usuario, entry.email});
      std::vector<const char*> dictionary;
      for (const std::string& word : words) dictionary.push_back(word.c_str());
      dictionary.push_back(nullptr);
      benchmark::DoNotOptimize(ZxcvbnMatch(entry.password.c_str(), dictionary.data(), nullptr));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(g_list->size()));
}

// `piece` repeated to 128 characters (not bytes: the accents stay whole).
std::string Repeat128(const std::string& piece) {
  std::string out;
  int characters = 0;
  for (std::size_t i = 0; characters < 128; i = (i + 1) % piece.size()) {
    const auto byte = static_cast<unsigned char>(piece[i]);
    if (byte < 0x80 || byte >= 0xC0) ++characters;
    out.push_back(piece[i]);
    while (i + 1 < piece.size() && (static_cast<unsigned char>(piece[i + 1]) & 0xC0) == 0x80) {
      out.push_back(piece[++i]);
    }
  }
  return out;
}

void Register() {
  pivra::GeneratorOptions longest;
  longest.length = 128;
  pivra::PhraseOptions phrase;
  phrase.words = pivra::kMaxPhraseWords;
  const std::vector<std::pair<std::string, std::string>> kinds = {
      {"strength128_generated", std::string(pivra::GeneratePassword(longest).view())},
      {"strength128_phrase", Repeat128(std::string(pivra::GeneratePhrase(phrase).view()))},
      {"strength128_spanish_words", Repeat128("contraseñamurciélagopiñaespaña")},
      {"strength128_spanish_variations", Repeat128("C0ntr4s3ñ4Esp@ña2024TeAmO")},
      {"strength128_names_places", Repeat128("joseluismariacarmensevillamadrid")},
      {"strength128_one_letter", std::string(128, 'a')},
      {"strength128_leet_ones", std::string(128, '1')},
  };
  for (const auto& [name, password] : kinds) {
    benchmark::RegisterBenchmark(name.c_str(), BM_Strength128, password)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
  }
  for (auto [name, fn] : {std::pair{"report_zxcvbn_only", &BM_ReportZxcvbnOnly},
                          {"report_with_spanish", &BM_ReportWithSpanish}}) {
    benchmark::RegisterBenchmark(name, fn)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const auto start = std::chrono::steady_clock::now();
  pivra::FindSpanishWords("a");
  const double first_use_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const pivra::EntryList list = bench::MakeHealthList(kReportEntries);
  g_list = &list;
  Register();
  benchmark::Initialize(&argc, argv);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double per_entry_us = 1000.0 / kReportEntries;
  std::printf(
      "\nfirst_use_ms=%.1f strength128_max_ms=%.3f report_zxcvbn_only_us=%.1f "
      "report_with_spanish_us=%.1f\n",
      first_use_ms, reporter.MaxStartingWith("strength128_"),
      reporter.Median("report_zxcvbn_only") * per_entry_us,
      reporter.Median("report_with_spanish") * per_entry_us);
  benchmark::Shutdown();
  return 0;
}
