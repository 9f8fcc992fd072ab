// The CSV that `keepassxc-cli export -f csv` writes: a header row naming the
// columns ("Group","Title","Username","Password","URL","Notes","TOTP",
// "Icon","Last Modified","Created"), then one row per entry. Columns are
// found by their names; Title, Username and Password must be there.
#pragma once

#include <string>
#include <string_view>

#include "interop/keepass_entry.h"

namespace pivra::interop {

// Every row except those of the recycle bin (the group "Recycle Bin" right
// under the root, and its subgroups). `today` is the date of a row without
// "Created". Throws ImportError at the first fault.
ImportedEntries ParseKeePassXcCsv(std::string_view text, const std::string& today);

}  // namespace pivra::interop
