// data.ini of a user in the modern form. Section `settings` holds, instead of
// `tux`:
//   kdf=argon2id            the key derivation (the form's marker)
//   opslimit=<passes>       Argon2id's passes, decimal
//   memlimit=<bytes>        Argon2id's memory in bytes, decimal
//   salt=<Base64>           the user's 16 random bytes
//   check=<Base64>          32 bytes derived from the key (see user_key.h)
// An earlier installation finds no `tux` in it and takes every password as
// wrong, so it writes nothing.
#pragma once

#include <optional>

#include "accounts/ini_file.h"
#include "accounts/user_key.h"

namespace pivra {

enum class UserForm {
  kClassic,  // `tux`, and the vault in vst.datc
  kModern,   // the keys above, and the vault in vst.datx
};

// Modern as soon as `kdf` is in section `settings`, whatever else is there.
UserForm FormOf(const IniFile& ini);

struct ModernSettings {
  KdfParams params;
  Salt salt{};
  CheckValue check{};
};

// nullopt when a key is missing or damaged: such a file verifies no password.
// Parameters beyond the ceiling (see user_key.h) throw KeyDerivationError
// with kKdfParamsDamaged instead, before any derivation.
std::optional<ModernSettings> ReadModernSettings(const IniFile& ini);

// A whole data.ini for a modern user, in the order listed above.
IniFile ModernSettingsIni(const ModernSettings& settings);

// Sets those keys in `ini`, leaving whatever else it holds: a new password's
// settings replace the old ones and nothing more.
void WriteModernSettings(const ModernSettings& settings, IniFile& ini);

}  // namespace pivra
