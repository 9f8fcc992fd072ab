// The password CSV files that web browsers export from their settings:
//   Firefox: "url","username","password","httpRealm","formActionOrigin",
//            "guid","timeCreated","timeLastUsed","timePasswordChanged"
//            (times in milliseconds since 1970);
//   Chromium, Chrome and Edge: name,url,username,password (newer versions
//            add note).
// Columns are found by their names; url, username and password must be there.
// Entries are made as foreign_login.h says.
#pragma once

#include <string>
#include <string_view>

#include "interop/imported_entries.h"

namespace pivra::interop {

// httpRealm and a formActionOrigin other than the address's origin go into
// the comments; guid and the last-use and change times are counted and left
// out. Throws ImportError at the first fault.
ImportedEntries ParseFirefoxCsv(std::string_view text, const std::string& today);

// The name goes into the comments when it says more than the service; note
// is the comments. Throws ImportError at the first fault.
ImportedEntries ParseChromeCsv(std::string_view text, const std::string& today);

}  // namespace pivra::interop
