// Reads a whole KeePass file for `pivra-cli import --format keepass-xml` or
// `--format keepassxc-csv`, checking every entry before anything is stored.
#pragma once

#include <string>

#include "cli/keepass_entry.h"

namespace pivra::cli {

// Throws std::runtime_error "FILE:LINE: why" at the first fault.
ImportedEntries ReadKeePassFile(const std::string& path, const std::string& format);

}  // namespace pivra::cli
