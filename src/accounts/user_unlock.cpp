/*
 * Checks a typed password against data.ini and hands back the matching credentials. A classic user
 * is checked by the stored verifier; a modern user by one Argon2id run whose check value must
 * match.
 */
#include "accounts/user_unlock.h"

#include "accounts/ini_file.h"
#include "accounts/verifier.h"

namespace pivra {

UserForm UserFormOf(const Paths& paths, const std::string& user) {
  return FormOf(IniFile::Load(paths.settings_file(user)));
}

std::optional<DerivedKeys> CheckModernPassword(const ModernSettings& settings,
                                               std::string_view typed) {
  DerivedKeys keys = DeriveKeys(typed, settings.params, settings.salt);
  // A wrong password still costs the full Argon2id run; only the comparison of check values
  // decides the result.
  if (!SameCheck(keys.check, settings.check)) return std::nullopt;
  return keys;
}

std::optional<Credentials> UnlockUser(const Paths& paths, const std::string& user,
                                      std::string_view typed) {
  const IniFile ini = IniFile::Load(paths.settings_file(user));
  if (FormOf(ini) == UserForm::kClassic) {
    if (!VerifyStoredVerifier(ini, typed)) return std::nullopt;
    return Credentials::Classic(typed);
  }
  const std::optional<ModernSettings> settings = ReadModernSettings(ini);
  // Modern settings that cannot be read count as a wrong password.
  if (!settings) return std::nullopt;
  std::optional<DerivedKeys> keys = CheckModernPassword(*settings, typed);
  if (!keys) return std::nullopt;
  return Credentials::Modern(std::move(keys->vault));
}

}  // namespace pivra
