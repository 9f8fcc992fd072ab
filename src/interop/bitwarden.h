// Bitwarden's unencrypted exports, CSV and JSON. Logins become entries as
// foreign_login.h says: the folder (or, in an organization's export, the
// collections) is the group, TOTP, passkeys and password history are counted
// and left out, and items of other types are counted and skipped. An
// encrypted export is refused with a message saying how to make one Pivra
// can read.
#pragma once

#include <string>
#include <string_view>

#include "interop/imported_entries.h"

namespace pivra::interop {

// folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,
// login_password,login_totp (an organization's has collections instead of
// folder and favorite). Throws ImportError at the first fault.
ImportedEntries ParseBitwardenCsv(std::string_view text, const std::string& today);

// {"encrypted": false, "folders": [...], "items": [...]}. Hidden custom
// fields are counted and left out, like protected KeePass fields. Throws
// ImportError at the first fault, and for an encrypted export.
ImportedEntries ParseBitwardenJson(std::string_view text, const std::string& today);

// What an encrypted export is refused with.
extern const char* const kEncryptedBitwardenMessage;

}  // namespace pivra::interop
