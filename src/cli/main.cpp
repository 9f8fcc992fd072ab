// pivra-cli: check, export and import a Pivra vault from the command line.
#include <iostream>
#include <stdexcept>
#include <string_view>

#include "accounts/paths.h"
#include "cli/cli_args.h"
#include "cli/commands.h"
#include "common/process_guard.h"

int main(int argc, char** argv) {
  pivra::HardenProcess();
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::cout << "pivra-cli " PIVRA_VERSION "\n";
    return 0;
  }
  pivra::cli::CliArgs args;
  try {
    args = pivra::cli::ParseArgs(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::invalid_argument& e) {
    std::cerr << "pivra-cli: " << e.what() << "\n" << pivra::cli::kUsage;
    return 2;
  }
  const pivra::Paths paths = args.config_folder
                                 ? pivra::Paths::WithConfigFolder(*args.config_folder)
                                 : pivra::Paths(pivra::ExecutableFolder());
  if (args.command == "users") return pivra::cli::RunUsers(paths);
  if (args.command == "check") return pivra::cli::RunCheck(paths, args);
  if (args.command == "export") return pivra::cli::RunExport(paths, args);
  return pivra::cli::RunImport(paths, args);
}
