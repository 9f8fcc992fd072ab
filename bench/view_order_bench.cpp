// How long the main list takes to sort its view by a column at 1,000, 10,000
// and 100,000 entries: by a short text (service, user name), by a long one
// (comments, also all beginning alike), by date, each way; what a click on a header does (the sort
// and the shown rows); what one edited row costs to put back in place; and an
// import's appends. The last line sums it up
// for comparison from commit to commit:
//   sort100k_servicio_ms=N sort100k_servicio_desc_ms=N sort100k_usuario_ms=N
//   sort100k_creado_ms=N sort100k_comentarios_ms=N sort100k_comentarios_shared_start_ms=N
//   header_click100k_ms=N edit100k_ms=N import10k_into100k_ms=N import10k_into100k_sorted_ms=N
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "median_reporter.h"
#include "vault/entry_list.h"
#include "vault/view_order.h"

namespace {

using pivra::EntryList;
using pivra::SortChoice;
using pivra::SortDirection;
using pivra::TData;

const std::vector<int> kSizes = {1000, 10000, 100000};
constexpr int kLargest = 100000;

std::map<int, EntryList>* g_lists = nullptr;

// Entries with texts as varied as people's: services of the catalogue and
// made-up sites, names with accents and ñ, comments of a few dozen words,
// dates over sixteen years with a few that are no date.
class EntryMaker {
 public:
  TData Make() {
    TData d;
    d.servicio = Pick(4) == 0 ? Pick(kServices) : "www." + Word(2 + Pick(3)) + ".es";
    d.usuario =
        Capitalised(Word(2 + Pick(2))) + (Pick(2) ? "_" + Word(3) : "") + std::to_string(Pick(100));
    d.email = Word(3) + "@" + Pick(kDomains);
    d.password = Word(3) + std::to_string(Pick(10000));
    char date[16];
    std::snprintf(date, sizeof date, "%02d/%02d/%04d", 1 + Pick(28), 1 + Pick(12), 2010 + Pick(17));
    d.creado = Pick(50) == 0 ? "sin fecha" : date;
    for (int w = 3 + Pick(30); w > 0; --w) d.comentarios += Word(1 + Pick(4)) + " ";
    return d;
  }

 private:
  static inline const std::vector<std::string> kServices = {
      "Gmail", "Facebook", "Hotmail", "Twitter", "Paypal", "Amazon", "Banco Santander", "BBVA"};
  static inline const std::vector<std::string> kDomains = {"gmail.com", "hotmail.es", "correo.pe"};
  static inline const std::vector<std::string> kSyllables = {
      "ma", "ñe",  "pé",  "lo", "ár", "ni", "cu", "ño", "sa",  "tí", "ge", "ro", "ba", "gü", "za",
      "Lu", "chi", "lla", "Ó",  "de", "ve", "ri", "so", "qui", "ta", "me", "Ña", "bu", "fe", "jo"};

  int Pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  const std::string& Pick(const std::vector<std::string>& v) {
    return v[static_cast<std::size_t>(Pick(static_cast<int>(v.size())))];
  }
  std::string Word(int syllables) {
    std::string w;
    for (int k = 0; k < syllables; ++k) w += Pick(kSyllables);
    return w;
  }
  static std::string Capitalised(std::string w) {
    if (!w.empty() && w[0] >= 'a' && w[0] <= 'z') w[0] = static_cast<char>(w[0] - 'a' + 'A');
    return w;
  }

  std::mt19937 rng_{2024};
};

EntryList MakeList(int rows) {
  EntryMaker maker;
  EntryList list;
  list.Reserve(static_cast<std::size_t>(rows));
  for (int i = 0; i < rows; ++i) list.Append(maker.Make());
  return list;
}

void BM_Sort(benchmark::State& state, SortChoice choice) {
  const EntryList& list = g_lists->at(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(pivra::SortedRows(list, choice));
}

// The worst case of the sort's shortcut: every comment begins with the same
// long sentence (as an import may leave them), so whole keys are needed.
void BM_SortSharedStart(benchmark::State& state) {
  EntryList list = MakeList(static_cast<int>(state.range(0)));
  for (std::size_t i = 0; i < list.size(); ++i) {
    TData d = list.entry(i);
    d.comentarios = "Importada de otro gestor de contraseñas el 12/03/2025 por la usuaria; nota " +
                    std::to_string(i % 977) + " " + d.comentarios.substr(0, 20);
    list.SetEntry(i, d);
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(pivra::SortedRows(list, {6, SortDirection::kAscending}));
  }
}

// A click on a header: the new order, and the rows the filter shows in it.
void BM_HeaderClick(benchmark::State& state) {
  const EntryList& list = g_lists->at(static_cast<int>(state.range(0)));
  pivra::ViewOrder order;
  for (auto _ : state) {
    order.Sort(list, {1, SortDirection::kAscending});
    benchmark::DoNotOptimize(order.shown_count());
  }
}

// An edited entry put back in its place in a sorted view.
void BM_Edit(benchmark::State& state) {
  EntryList list = MakeList(static_cast<int>(state.range(0)));
  pivra::ViewOrder order;
  order.Sort(list, {1, SortDirection::kAscending});
  const std::size_t row = list.size() / 2;
  int n = 0;
  for (auto _ : state) {
    TData d = list.entry(row);
    const bool odd = n++ % 2 != 0;
    d.servicio = (odd ? "Zona " : "Área ") + std::to_string(n);
    list.SetEntry(row, d);
    benchmark::DoNotOptimize(order.RowChanged(list, row));
  }
}

// An import of 10,000 entries into a list of 100,000, each appended and
// placed in the view as the window's list is told of it: in the stored
// order (state.range(0) == 0) or sorted by service.
void BM_Import(benchmark::State& state) {
  const bool sorted = state.range(0) != 0;
  EntryMaker maker;
  std::vector<TData> imported;
  for (int i = 0; i < 10000; ++i) imported.push_back(maker.Make());
  for (auto _ : state) {
    state.PauseTiming();
    EntryList list = MakeList(kLargest);
    pivra::ViewOrder order;
    order.Sort(list, sorted ? SortChoice{1, SortDirection::kAscending} : SortChoice{});
    state.ResumeTiming();
    for (const TData& d : imported) {
      list.Append(d);
      benchmark::DoNotOptimize(order.RowAppended(list, list.size() - 1));
    }
  }
}

void Register() {
  const std::vector<std::pair<std::string, SortChoice>> sorts = {
      {"sort_servicio", {1, SortDirection::kAscending}},
      {"sort_servicio_desc", {1, SortDirection::kDescending}},
      {"sort_usuario", {2, SortDirection::kAscending}},
      {"sort_creado", {pivra::kDateColumn, SortDirection::kAscending}},
      {"sort_comentarios", {6, SortDirection::kAscending}},
  };
  for (const auto& [name, choice] : sorts) {
    auto* b = benchmark::RegisterBenchmark(name.c_str(), BM_Sort, choice);
    for (int rows : kSizes) b->Arg(rows);
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
  }
  benchmark::RegisterBenchmark("sort_comentarios_shared_start", BM_SortSharedStart)
      ->Arg(kLargest)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Repetitions(5)
      ->ReportAggregatesOnly(true);
  auto* click = benchmark::RegisterBenchmark("header_click", BM_HeaderClick);
  for (int rows : kSizes) click->Arg(rows);
  click->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
  benchmark::RegisterBenchmark("import10k", BM_Import)
      ->Arg(0)
      ->Arg(1)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(1)
      ->Repetitions(3)
      ->ReportAggregatesOnly(true);
  benchmark::RegisterBenchmark("edit", BM_Edit)
      ->Arg(kLargest)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Repetitions(5)
      ->ReportAggregatesOnly(true);
}

}  // namespace

int main(int argc, char** argv) {
  std::map<int, EntryList> lists;
  for (int rows : kSizes) lists.emplace(rows, MakeList(rows));
  g_lists = &lists;
  Register();
  benchmark::Initialize(&argc, argv);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string largest = std::to_string(kLargest);
  std::printf(
      "\nsort100k_servicio_ms=%.1f sort100k_servicio_desc_ms=%.1f sort100k_usuario_ms=%.1f "
      "sort100k_creado_ms=%.1f sort100k_comentarios_ms=%.1f "
      "sort100k_comentarios_shared_start_ms=%.1f header_click100k_ms=%.1f edit100k_ms=%.3f "
      "import10k_into100k_ms=%.1f import10k_into100k_sorted_ms=%.1f\n",
      reporter.Median("sort_servicio", largest), reporter.Median("sort_servicio_desc", largest),
      reporter.Median("sort_usuario", largest), reporter.Median("sort_creado", largest),
      reporter.Median("sort_comentarios", largest),
      reporter.Median("sort_comentarios_shared_start", largest),
      reporter.Median("header_click", largest), reporter.Median("edit", largest),
      reporter.Median("import10k", "0"), reporter.Median("import10k", "1"));
  benchmark::Shutdown();
  return 0;
}
