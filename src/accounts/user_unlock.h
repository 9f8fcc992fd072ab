// The check of a typed master password at login, for both forms of a user:
// the classic verifier (`tux`), or, for a modern user, one Argon2id run whose
// check value must match data.ini's. The same run gives the vault key, so a
// login derives the key once.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "accounts/credentials.h"
#include "accounts/modern_settings.h"
#include "accounts/paths.h"

namespace pivra {

// The form data.ini gives the user (a missing data.ini is classic). Throws
// fileio::FileError when data.ini exists but cannot be read.
UserForm UserFormOf(const Paths& paths, const std::string& user);

// Credentials for the vault store when `typed` is the user's password;
// nullopt when it is wrong, or when data.ini is missing or damaged. Throws
// fileio::FileError when data.ini exists but cannot be read, and
// KeyDerivationError when Argon2id cannot run.
std::optional<Credentials> UnlockUser(const Paths& paths, const std::string& user,
                                      std::string_view typed);

// The same check against settings already read.
std::optional<DerivedKeys> CheckModernPassword(const ModernSettings& settings,
                                               std::string_view typed);

}  // namespace pivra
