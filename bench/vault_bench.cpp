// How long opening, saving and filtering a vault take at 1,000, 10,000 and
// 100,000 entries, and how much memory a process that only opens the largest
// one needs; the same for a user in the modern form, with its login (one
// Argon2id run) apart; and what the merge of two computers' lists costs: the
// open without the merge's bookkeeping beside the store's, and a three-way
// merge. The last lines sum it up for comparison from commit to commit:
//   modern: login_ms=N open100k_ms=N open100k_with_login_ms=N save100k_ms=N ...
//   merge: open_bare100k_ms=N open100k_ms=N save100k_ms=N close100k_ms=N merge3way_100k_ms=N
//   open100k_ms=N save100k_ms=N filter100k_ms=N peak_rss_mb=N
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "median_reporter.h"

#include "accounts/modern_settings.h"
#include "accounts/paths.h"
#include "accounts/user_unlock.h"
#include "common/file_io.h"
#include "vault/entry_list.h"
#include "vault/entry_merge.h"
#include "vault/modern_vault.h"
#include "vault/vault_cipher.h"
#include "vault/vault_store.h"
#include "vault/vault_stream.h"
#include "vault/web_services.h"

namespace {

using pivra::EntryList;
using pivra::FilterField;
using pivra::Paths;
using pivra::TData;
using pivra::VaultStore;

constexpr char kPassword[] = "clave maestra de prueba";
const std::vector<int> kSizes = {1000, 10000, 100000};
constexpr int kLargest = 100000;

std::string UserFor(int rows) {
  return "u" + std::to_string(rows);
}
// The same vaults for users in the modern form.
std::string ModernUserFor(int rows) {
  return "m" + std::to_string(rows);
}

pivra::Credentials ModernLogin(const Paths& paths, const std::string& user) {
  std::optional<pivra::Credentials> credentials = pivra::UnlockUser(paths, user, kPassword);
  if (!credentials || !credentials->modern()) {
    std::fprintf(stderr, "vault_bench: the modern user %s does not log in\n", user.c_str());
    std::exit(2);
  }
  return std::move(*credentials);
}

class SilentPrompts : public pivra::VaultPrompts {
 public:
  bool Ask(pivra::VaultQuestion question, const std::string&) override {
    return question == pivra::VaultQuestion::kStoreConflictCopy;  // the safe answer
  }
  void Tell(pivra::VaultNotice, const std::string& path) override { ReportError(path); }
  void ReportError(const std::string& message) override {
    std::fprintf(stderr, "vault_bench: %s\n", message.c_str());
    std::exit(2);
  }
  void ReportUnableToCreate(const std::string& path) override { ReportError(path); }
};

// ---- Realistic entries ----

class EntryMaker {
 public:
  TData Make() {
    TData d;
    if (Chance(70)) {
      const auto& service = pivra::WebServices()[Pick(pivra::kWebServiceCount)];
      d.servicio = std::string(service.name);
      d.imagen = service.position;
    } else {
      d.servicio = "https://www." + Word() + Word() + ".com/login";
      d.imagen = pivra::kOtherWebIcon;
    }
    d.usuario = Pick(kNames) + (Chance(50) ? "." + Pick(kSurnames) : "") + Digits(2);
    d.email = Pick(kNames) + "." + Pick(kSurnames) + Digits(2) + "@" + Pick(kDomains);
    d.password = Password(8 + Pick(13));
    d.creado = Date();
    if (Chance(50)) d.comentarios = Sentence(3 + Pick(10));
    if (Chance(10)) d.comentarios += "\n" + Sentence(2 + Pick(6));
    if (Chance(30)) {
      d.pregunta = Pick(kQuestions);
      d.respuesta = Word();
    }
    return d;
  }

 private:
  static inline const std::vector<std::string> kNames = {
      "ana",   "luis",  "maria", "jose",   "carmen", "jorge", "rosa",  "carlos",
      "lucia", "pedro", "sofia", "miguel", "elena",  "raul",  "julia", "diego"};
  static inline const std::vector<std::string> kSurnames = {
      "garcia", "rodriguez", "quispe",  "flores", "sanchez",  "ramirez",
      "torres", "huaman",    "mendoza", "vargas", "castillo", "rojas"};
  static inline const std::vector<std::string> kDomains = {"gmail.com", "hotmail.com",
                                                           "outlook.com", "yahoo.es"};
  static inline const std::vector<std::string> kWords = {
      "cuenta",  "trabajo",  "personal", "compras", "banco",  "viejo",  "nuevo",
      "familia", "juegos",   "musica",   "fotos",   "correo", "tienda", "foro",
      "clase",   "proyecto", "pagos",    "viajes",  "libros", "series"};
  static inline const std::vector<std::string> kQuestions = {
      "\xc2\xbfNombre de tu primera mascota?",
      "\xc2\xbf"
      "Ciudad donde naciste?",
      "\xc2\xbf"
      "Comida favorita?",
      "\xc2\xbfNombre de tu escuela?"};

  bool Chance(int percent) { return Pick(100) < percent; }
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  const std::string& Pick(const std::vector<std::string>& v) {
    return v[Pick(static_cast<int>(v.size()))];
  }
  std::string Word() { return Pick(kWords); }
  std::string Digits(int n) {
    std::string s;
    for (int k = 0; k < n; ++k) s.push_back(static_cast<char>('0' + Pick(10)));
    return s;
  }
  std::string Password(int n) {
    static const char kChars[] =
        "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789!#$%&*-_.";
    std::string s;
    for (int k = 0; k < n; ++k) s.push_back(kChars[Pick(sizeof kChars - 1)]);
    return s;
  }
  std::string Date() {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", 1 + Pick(28), 1 + Pick(12), 2010 + Pick(17));
    return buf;
  }
  std::string Sentence(int words) {
    std::string s = Word();
    for (int k = 1; k < words; ++k) s += " " + Word();
    return s;
  }

  std::mt19937 rng_{20261214};
};

// ---- Child processes: writing the vaults, and opening one alone ----

void WriteVaults(const std::string& folder) {
  const Paths paths(folder);
  const pivra::DerivedKeys keys =
      pivra::DeriveKeys(kPassword, pivra::DefaultKdfParams(), pivra::NewSalt());
  for (int rows : kSizes) {
    EntryMaker maker;
    EntryList list;
    for (int k = 0; k < rows; ++k) list.Append(maker.Make());
    const std::string user = UserFor(rows);
    pivra::fileio::MakeDirectories(paths.backup_folder(user));
    const pivra::SecretBytes stream = pivra::WriteVaultStream(list);
    const pivra::SecretBytes encrypted = pivra::EncryptVault(stream, kPassword);
    pivra::fileio::WriteFileAtomic(paths.vault_file(user), encrypted.data(), encrypted.size());

    const std::string modern = ModernUserFor(rows);
    pivra::fileio::MakeDirectories(paths.backup_folder(modern));
    pivra::ModernSettingsIni({keys.vault.params, keys.vault.salt, keys.check})
        .Save(paths.settings_file(modern));
    const pivra::SecretBytes sealed = pivra::SealVault(list, keys.vault);
    pivra::fileio::WriteFileAtomic(paths.modern_vault_file(modern), sealed.data(), sealed.size());
  }
}

int OpenOnly(const std::string& folder, bool modern) {
  const Paths paths(folder);
  VaultStore store = modern ? VaultStore(paths, ModernUserFor(kLargest),
                                         ModernLogin(paths, ModernUserFor(kLargest)))
                            : VaultStore(paths, UserFor(kLargest), kPassword);
  EntryList list;
  SilentPrompts prompts;
  const bool loaded = store.OpenVault(list, prompts) == pivra::OpenResult::kLoaded;
  return loaded && list.size() == static_cast<std::size_t>(kLargest) ? 0 : 1;
}

// Runs this program again with `args`; returns the child's peak resident set
// in KiB. The parent is still small when it does this, so the child's figure
// is its own.
long RunChild(const std::vector<std::string>& args) {
  const pid_t pid = ::fork();
  if (pid < 0) std::exit(2);
  if (pid == 0) {
    std::vector<char*> argv = {const_cast<char*>("vault_bench")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "vault_bench: child %s failed\n", args[0].c_str());
    std::exit(2);
  }
  return usage.ru_maxrss;
}

// ---- The benchmarks ----

struct Fixture {
  std::string folder;
  std::map<int, std::unique_ptr<EntryList>> lists;  // each vault as opened
};
Fixture* g_fixture = nullptr;

void BM_Open(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  SilentPrompts prompts;
  for (auto _ : state) {
    auto list = std::make_unique<EntryList>();
    VaultStore store(Paths(g_fixture->folder), UserFor(rows), kPassword);
    benchmark::DoNotOptimize(store.OpenVault(*list, prompts));
    state.PauseTiming();
    if (list->size() != static_cast<std::size_t>(rows)) state.SkipWithError("wrong row count");
    list.reset();
    state.ResumeTiming();
  }
}

// Stream, encrypt in place and write atomically: the vault part of closing,
// done the way the store does it.
void BM_Save(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const EntryList& list = *g_fixture->lists.at(rows);
  const std::string path = Paths(g_fixture->folder).vault_file(UserFor(rows)) + ".save";
  for (auto _ : state) {
    pivra::SecretBytes bytes = pivra::WriteVaultStream(list);
    pivra::EncryptVaultInPlace(bytes, kPassword);
    pivra::fileio::WriteFileAtomic(path, bytes.data(), bytes.size());
  }
}

// A modern user's open with the key already derived at login.
void BM_OpenModern(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const Paths paths(g_fixture->folder);
  const pivra::Credentials login = ModernLogin(paths, ModernUserFor(rows));
  SilentPrompts prompts;
  for (auto _ : state) {
    state.PauseTiming();
    auto list = std::make_unique<EntryList>();
    pivra::VaultKey key;
    key.params = login.key().params;
    key.salt = login.key().salt;
    key.key = login.key().key;
    state.ResumeTiming();
    VaultStore store(paths, ModernUserFor(rows), pivra::Credentials::Modern(std::move(key)));
    store.OpenVault(*list, prompts);
    state.PauseTiming();
    if (list->size() != static_cast<std::size_t>(rows)) state.SkipWithError("wrong row count");
    list.reset();
    state.ResumeTiming();
  }
}

// A modern user's stream sealed and written, the vault part of closing.
void BM_SaveModern(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const EntryList& list = *g_fixture->lists.at(rows);
  const Paths paths(g_fixture->folder);
  const pivra::Credentials login = ModernLogin(paths, ModernUserFor(rows));
  const std::string path = paths.modern_vault_file(ModernUserFor(rows)) + ".save";
  for (auto _ : state) {
    const pivra::SecretBytes bytes = pivra::SealVault(list, login.key());
    pivra::fileio::WriteFileAtomic(path, bytes.data(), bytes.size());
  }
}

// The check of a typed password at the login window: the classic verifier, or
// one Argon2id run for a modern user.
void BM_Login(benchmark::State& state) {
  const Paths paths(g_fixture->folder);
  const std::string user = state.range(0) ? ModernUserFor(kSizes[0]) : UserFor(kSizes[0]);
  for (auto _ : state) benchmark::DoNotOptimize(pivra::UnlockUser(paths, user, kPassword));
}

// Argon2id with libsodium's "moderate" limits, the ones a login would cost
// if the program used them.
void BM_KdfModerate(benchmark::State& state) {
  const pivra::KdfParams moderate{pivra::kArgon2id13, 3, 256u << 20};
  const pivra::Salt salt = pivra::NewSalt();
  for (auto _ : state) benchmark::DoNotOptimize(pivra::DeriveKeys(kPassword, moderate, salt));
}

// The whole close: SaveVault, with the backup copy refreshed.
void BM_Close(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  EntryList& list = *g_fixture->lists.at(rows);
  SilentPrompts prompts;
  VaultStore store(Paths(g_fixture->folder), UserFor(rows), kPassword);
  // Loaded first, as the window does: a store that saw no load takes the
  // vault on disk for another program's and keeps the list beside it.
  EntryList loaded;
  if (store.OpenVault(loaded, prompts) != pivra::OpenResult::kLoaded) std::exit(2);
  for (auto _ : state) benchmark::DoNotOptimize(store.SaveVault(list, prompts));
}

// The vault read and decrypted alone, without what the store keeps for a
// later merge (the digests of the entries, the file's version): the
// bookkeeping's cost is open minus this.
void BM_OpenBare(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const std::string path = Paths(g_fixture->folder).vault_file(UserFor(rows));
  for (auto _ : state) {
    auto list = std::make_unique<EntryList>();
    pivra::ReadVaultFile(path, kPassword, *list);
    state.PauseTiming();
    list.reset();
    state.ResumeTiming();
  }
}

// A three-way merge of two lists of `rows` entries that came from one list
// and differ from it in 1,000 entries: each side edits 400 of its own,
// removes 50 and adds 50. Digests of all three sides included.
void BM_Merge(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const EntryList& base = *g_fixture->lists.at(rows);
  const pivra::EntryDigester digester = pivra::EntryDigester::WithRandomKey();
  const std::vector<pivra::EntryDigest> base_digests = digester.Of(base);
  auto changed = [&base](std::size_t first, const char* mark) {
    EntryList side;
    side.Reserve(base.size());
    for (std::size_t i = 0; i < base.size(); ++i) {
      if (i >= first + 400 && i < first + 450) continue;  // removed
      TData d = base.entry(i);
      if (i >= first && i < first + 400) d.comentarios += mark;  // edited
      side.Append(std::move(d));
    }
    for (int k = 0; k < 50; ++k) {
      TData d = base.entry(first + k);
      d.servicio += mark;
      side.Append(std::move(d));
    }
    return side;
  };
  const EntryList theirs = changed(base.size() / 2, " (allá)");
  std::size_t came = 0;
  for (auto _ : state) {
    state.PauseTiming();
    EntryList ours = changed(0, " (aquí)");
    state.ResumeTiming();
    came = pivra::MergeEntries(base_digests, ours, theirs, digester).came_from_theirs;
    state.PauseTiming();
    ours = EntryList();
    state.ResumeTiming();
  }
  if (came != 450) state.SkipWithError("the merge did not take what the other side added");
}

void Filter(benchmark::State& state, const char* text) {
  EntryList& list = *g_fixture->lists.at(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    list.ApplyFilter(FilterField::kTodo, text);
    benchmark::DoNotOptimize(list);
  }
  state.counters["shown"] = static_cast<double>(list.VisibleCount());
  list.ShowAllRows();
}
void BM_FilterLetter(benchmark::State& state) {
  Filter(state, "a");
}
void BM_FilterWord(benchmark::State& state) {
  Filter(state, "gmail");
}
void BM_FilterNoMatch(benchmark::State& state) {
  Filter(state, "zqxwv");
}

void Register() {
  for (auto [name, fn] : {std::pair{"open", &BM_Open},
                          {"save", &BM_Save},
                          {"close", &BM_Close},
                          {"filter_letter", &BM_FilterLetter},
                          {"filter_word", &BM_FilterWord},
                          {"filter_nomatch", &BM_FilterNoMatch},
                          {"open_modern", &BM_OpenModern},
                          {"save_modern", &BM_SaveModern},
                          {"open_bare", &BM_OpenBare},
                          {"merge", &BM_Merge}}) {
    auto* b = benchmark::RegisterBenchmark(name, fn);
    for (int rows : kSizes) b->Arg(rows);
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
  }
  // Argument 0: a classic user, 1: a modern one.
  benchmark::RegisterBenchmark("login", &BM_Login)
      ->Arg(0)
      ->Arg(1)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(1)
      ->Repetitions(7)
      ->ReportAggregatesOnly(true);
  benchmark::RegisterBenchmark("kdf_moderate", &BM_KdfModerate)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(1)
      ->Repetitions(5)
      ->ReportAggregatesOnly(true);
}

void PrintModernSummary(const MedianReporter& r, long peak_kib) {
  const pivra::KdfParams kdf = pivra::DefaultKdfParams();
  std::printf("\nmodern form (Argon2id opslimit=%llu memlimit=%llu MiB, XChaCha20-Poly1305):\n",
              static_cast<unsigned long long>(kdf.opslimit),
              static_cast<unsigned long long>(kdf.memlimit >> 20));
  std::printf("%8s %9s %9s %14s\n", "entries", "open_ms", "save_ms", "open/classic");
  for (int rows : kSizes) {
    std::printf("%8d %9.2f %9.2f %14.2f\n", rows, r.Median("open_modern", rows),
                r.Median("save_modern", rows),
                r.Median("open_modern", rows) / r.Median("open", rows));
  }
  std::printf(
      "login: classic %.2f ms, modern %.1f ms; Argon2id with the moderate limits "
      "(3 passes, 256 MiB): %.1f ms\n\n",
      r.Median("login", 0), r.Median("login", 1), r.Median("kdf_moderate"));
  std::printf(
      "modern: login_ms=%.1f open100k_ms=%.1f open100k_with_login_ms=%.1f save100k_ms=%.1f "
      "open_ratio=%.2f peak_rss_mb=%.0f kdf_moderate_ms=%.1f\n",
      r.Median("login", 1), r.Median("open_modern", kLargest),
      r.Median("login", 1) + r.Median("open_modern", kLargest), r.Median("save_modern", kLargest),
      r.Median("open_modern", kLargest) / r.Median("open", kLargest), peak_kib / 1024.0,
      r.Median("kdf_moderate"));
}

void PrintSummary(const MedianReporter& r, long peak_kib, long idle_kib, double plain_mb) {
  std::printf("\n%8s %10s %9s %9s %9s %11s %11s %11s\n", "entries", "plain_MB", "open_ms",
              "save_ms", "close_ms", "filter_a", "filter_wd", "filter_no");
  for (int rows : kSizes) {
    const auto size =
        std::filesystem::file_size(Paths(g_fixture->folder).vault_file(UserFor(rows)));
    std::printf("%8d %10.2f %9.2f %9.2f %9.2f %11.3f %11.3f %11.3f\n", rows, size / 1048576.0,
                r.Median("open", rows), r.Median("save", rows), r.Median("close", rows),
                r.Median("filter_letter", rows), r.Median("filter_word", rows),
                r.Median("filter_nomatch", rows));
  }
  const double peak_mb = peak_kib / 1024.0;
  const double idle_mb = idle_kib / 1024.0;
  std::printf(
      "\nopen-only process, %d entries: peak RSS %.1f MB (an idle run of this program: %.1f MB);"
      "\nplaintext %.1f MB; (peak - idle) / plaintext = %.2f\n\n",
      kLargest, peak_mb, idle_mb, plain_mb, (peak_mb - idle_mb) / plain_mb);
  const double filter =
      std::max({r.Median("filter_letter", kLargest), r.Median("filter_word", kLargest),
                r.Median("filter_nomatch", kLargest)});
  std::printf(
      "merge: open_bare100k_ms=%.1f open100k_ms=%.1f save100k_ms=%.1f close100k_ms=%.1f "
      "merge3way_100k_ms=%.1f\n",
      r.Median("open_bare", kLargest), r.Median("open", kLargest), r.Median("save", kLargest),
      r.Median("close", kLargest), r.Median("merge", kLargest));
  std::printf("open100k_ms=%.1f save100k_ms=%.1f filter100k_ms=%.1f peak_rss_mb=%.0f\n",
              r.Median("open", kLargest), r.Median("save", kLargest), filter, peak_mb);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--write-vaults") {
    WriteVaults(argv[2]);
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "--open-only") return OpenOnly(argv[2], false);
  if (argc == 3 && std::string(argv[1]) == "--open-only-modern") return OpenOnly(argv[2], true);
  if (argc == 2 && std::string(argv[1]) == "--idle") return 0;

  char tmpl[] = "/tmp/pivra-vault-bench-XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) return 2;
  Fixture fixture{std::string(tmpl) + "/", {}};
  g_fixture = &fixture;

  RunChild({"--write-vaults", fixture.folder});
  const long idle_kib = RunChild({"--idle"});
  const long peak_kib = RunChild({"--open-only", fixture.folder});
  const long modern_peak_kib = RunChild({"--open-only-modern", fixture.folder});
  const double plain_mb =
      std::filesystem::file_size(Paths(fixture.folder).vault_file(UserFor(kLargest))) / 1048576.0;

  SilentPrompts prompts;
  for (int rows : kSizes) {
    auto list = std::make_unique<EntryList>();
    VaultStore store(Paths(fixture.folder), UserFor(rows), kPassword);
    if (store.OpenVault(*list, prompts) != pivra::OpenResult::kLoaded) return 2;
    // Stored once, as every vault this version wrote: its record (the
    // digests a later merge compares with) is then beside the backup, and an
    // open reads no entry twice. open_bare is the same open without any of it.
    if (store.SaveVault(*list, prompts) != pivra::SaveResult::kDone) return 2;
    fixture.lists[rows] = std::move(list);
  }

  benchmark::Initialize(&argc, argv);
  Register();
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  PrintModernSummary(reporter, modern_peak_kib);
  PrintSummary(reporter, peak_kib, idle_kib, plain_mb);
  std::filesystem::remove_all(fixture.folder);
  return 0;
}
