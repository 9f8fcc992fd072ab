// How long checking a password takes, and how much memory it needs, when the
// user's data.ini carries 20 MB of comment lines (short ones, longer ones,
// and the same before the first section). Each check runs in a fresh process
// of its own, so that its peak resident size is its alone. The last line sums
// up the worst case for comparison from commit to commit:
//   check20mb_ms=N check20mb_peak_rss_mb=N
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "accounts/paths.h"
#include "accounts/verifier.h"
#include "common/file_io.h"

namespace {

constexpr char kPassword[] = "clave maestra de prueba";
constexpr std::size_t kCommentBytes = 20u << 20;

struct Shape {
  const char* name;
  std::string comment_line;  // repeated until kCommentBytes
  bool before_section;
};

std::string DataIni(const Shape& shape) {
  std::string comments;
  comments.reserve(kCommentBytes + shape.comment_line.size());
  while (comments.size() < kCommentBytes) comments += shape.comment_line;
  const std::string settings = "[settings]\ntux=" + pivra::MakeVerifier(kPassword) + "\n";
  return shape.before_section ? comments + settings : settings + comments;
}

struct Figures {
  double ms = 0;
  double peak_mb = 0;
};

// Runs this program again with `args` (a fresh process, so that nothing of
// this one's memory counts): the time it prints and its peak RSS.
Figures RunChild(const std::vector<std::string>& args) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) std::exit(2);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipe_fds[1], STDOUT_FILENO);
    std::vector<char*> argv{const_cast<char*>("ini_bench")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  char said[64] = {};
  const ssize_t n = ::read(pipe_fds[0], said, sizeof said - 1);
  ::close(pipe_fds[0]);
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  if (n <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "ini_bench: the check failed\n");
    std::exit(2);
  }
  return {std::atof(said), usage.ru_maxrss / 1024.0};
}

// The child: one password check, timed.
int Check(const std::string& exe_folder, const std::string& user) {
  const auto start = std::chrono::steady_clock::now();
  const bool right = pivra::VerifyPassword(pivra::Paths(exe_folder), user, kPassword);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("%f\n", ms);
  return right ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--check") return Check(argv[2], argv[3]);
  if (argc == 2 && std::string(argv[1]) == "--idle") {
    std::printf("0\n");
    return 0;
  }
  char tmpl[] = "/tmp/pivra-ini-bench-XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) return 2;
  const std::string folder = std::string(tmpl) + "/";
  const pivra::Paths paths(folder);
  const std::vector<Shape> shapes = {
      {"';' lines in [settings]", ";\n", false},
      {"'; comentario' lines in [settings]", "; comentario de prueba\n", false},
      {"';' lines before [settings]", ";\n", true},
  };
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const std::string user = "u" + std::to_string(i);
    pivra::fileio::MakeDirectories(paths.user_folder(user));
    pivra::fileio::WriteFileAtomic(paths.settings_file(user), DataIni(shapes[i]));
  }
  const Figures idle = RunChild({"--idle"});
  std::printf("%-38s %10s %10s %12s\n", "data.ini", "file_MB", "check_ms", "peak_RSS_MB");
  double worst_ms = 0;
  double worst_peak = 0;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const std::string user = "u" + std::to_string(i);
    const Figures f = RunChild({"--check", folder, user});
    const double file_mb = std::filesystem::file_size(paths.settings_file(user)) / 1048576.0;
    std::printf("%-38s %10.1f %10.1f %12.1f\n", shapes[i].name, file_mb, f.ms, f.peak_mb);
    worst_ms = std::max(worst_ms, f.ms);
    worst_peak = std::max(worst_peak, f.peak_mb);
  }
  std::filesystem::remove_all(tmpl);
  std::printf("\n(an idle run of this program: peak RSS %.1f MB)\n", idle.peak_mb);
  std::printf("check20mb_ms=%.0f check20mb_peak_rss_mb=%.0f\n", worst_ms, worst_peak);
  return 0;
}
