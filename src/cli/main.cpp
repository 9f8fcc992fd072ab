// pivra-cli: check, export, import and audit a Pivra vault from the command line.
#include <iostream>
#include <optional>
#include <stdexcept>

#include "accounts/paths.h"
#include "cli/audit_command.h"
#include "cli/cli_args.h"
#include "cli/commands.h"
#include "common/process_guard.h"
#include "common/program_version.h"

namespace {

// The config folder: the one given, or the one beside the program. Never the
// working folder: when the program's own folder is unknown the user must say.
std::optional<pivra::Paths> ConfigPaths(const pivra::cli::CliArgs& args) {
  if (args.config_folder) return pivra::Paths::WithConfigFolder(*args.config_folder);
  std::string folder = pivra::ExecutableFolder();
  if (folder.empty()) {
    std::cerr << "pivra-cli: no se pudo saber en qué carpeta está el programa, así que no se "
                 "sabe dónde está Pivra_config; indíquela con --config CARPETA\n";
    return std::nullopt;
  }
  return pivra::Paths(std::move(folder));
}

}  // namespace

int main(int argc, char** argv) {
  pivra::HardenProcess();
  pivra::cli::CliArgs args;
  try {
    args = pivra::cli::ParseArgs(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::invalid_argument& e) {
    std::cerr << "pivra-cli: " << e.what() << "\n" << pivra::cli::kUsage;
    return 2;
  }
  if (args.help) {
    std::cout << pivra::cli::kHelp;
    return std::cout.flush() ? 0 : 2;
  }
  if (args.version) {
    std::cout << "pivra-cli " << pivra::kProgramVersion << "\n";
    return std::cout.flush() ? 0 : 2;
  }
  const std::optional<pivra::Paths> paths = ConfigPaths(args);
  if (!paths) return 2;
  if (args.command == "users") return pivra::cli::RunUsers(*paths);
  if (args.command == "check") return pivra::cli::RunCheck(*paths, args);
  if (args.command == "export") return pivra::cli::RunExport(*paths, args);
  if (args.command == "audit") return pivra::cli::RunAudit(*paths, args);
  if (args.command == "upgrade") return pivra::cli::RunUpgrade(*paths, args);
  if (args.command == "passwd") return pivra::cli::RunPasswd(*paths, args);
  if (args.command == "merge") return pivra::cli::RunMerge(*paths, args);
  return pivra::cli::RunImport(*paths, args);
}
