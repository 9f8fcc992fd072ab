// pivra-cli audit: the password health report of a vault, as a table for
// people or as JSON Lines. It names problems, never a password.
#pragma once

#include <string>

#include "accounts/paths.h"
#include "cli/cli_args.h"
#include "common/civil_date.h"
#include "passwords/password_audit.h"
#include "vault/entry_list.h"

namespace pivra::cli {

// Exit status 0 whether or not problems were found; 1 wrong master password;
// 2 any other failure.
int RunAudit(const Paths& paths, const CliArgs& args);

// One JSON object per entry with a problem, each on its own line. Entries
// marked "No revisar" are left out, here and in the table.
std::string AuditToJsonLines(const EntryList& list, const AuditReport& report);
// The counts, then one row per entry with a problem, then the groups of
// entries that share a password.
std::string AuditToTable(const EntryList& list, const AuditReport& report);

}  // namespace pivra::cli
