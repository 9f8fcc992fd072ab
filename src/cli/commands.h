// The four commands of pivra-cli. Each returns the process exit status:
// 0 success, 1 wrong master password, 2 any other failure (message on stderr).
#pragma once

#include "accounts/paths.h"
#include "cli/cli_args.h"

namespace pivra::cli {

int RunUsers(const Paths& paths);
int RunCheck(const Paths& paths, const CliArgs& args);
int RunExport(const Paths& paths, const CliArgs& args);
int RunImport(const Paths& paths, const CliArgs& args);

}  // namespace pivra::cli
