// The commands of pivra-cli. Each returns the process exit status:
// 0 success, 1 wrong master password, 2 any other failure (message on stderr).
#pragma once

#include <functional>

#include "accounts/credentials.h"
#include "accounts/paths.h"
#include "cli/cli_args.h"
#include "vault/entry_list.h"

namespace pivra::cli {

int RunUsers(const Paths& paths);
int RunCheck(const Paths& paths, const CliArgs& args);
int RunExport(const Paths& paths, const CliArgs& args);
int RunImport(const Paths& paths, const CliArgs& args);
// Adds to the vault the entries of another vault file of the user's (a
// conflict copy a sync tool left, say) that the vault lacks.
int RunMerge(const Paths& paths, const CliArgs& args);
// Moves a user to the modern form (upgrade_command.cpp).
int RunUpgrade(const Paths& paths, const CliArgs& args);
// Changes a user's master password (passwd_command.cpp).
int RunPasswd(const Paths& paths, const CliArgs& args);

// Checks the master password and reads the vault (or with args.backup its
// backup) as export does, then hands the entries to `use`, whose result is
// the exit status; an exception from it is a failure (status 2).
int WithVault(const Paths& paths, const CliArgs& args,
              const std::function<int(const EntryList&)>& use);
// The same, handing `use` the user's credentials too, for the files kept
// beside the vault under keys derived from them.
int WithVaultAndCredentials(const Paths& paths, const CliArgs& args,
                            const std::function<int(const EntryList&, const Credentials&)>& use);

}  // namespace pivra::cli
