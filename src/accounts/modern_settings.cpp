/*
 * Reads and writes the modern form's keys in data.ini's settings section through IniFile. FormOf
 * only checks whether kdf is present, while ReadModernSettings needs every key to be present and
 * well-formed and returns nullopt otherwise. WriteModernSettings writes the same keys back in the
 * text forms that ReadModernSettings expects.
 */
#include "accounts/modern_settings.h"

#include <charconv>
#include <string>

#include "common/base64.h"

namespace pivra {
namespace {

constexpr std::string_view kSection = "settings";
constexpr std::string_view kKdfName = "argon2id";
// A value no INI line can hold: tells a missing key from an empty one.
constexpr std::string_view kAbsent = "\n";

// Plain unsigned decimal over the whole text: "", "-1", "+3", "12x" and a number beyond uint64_t
// all give nullopt.
std::optional<uint64_t> ParseDecimal(const std::string& text) {
  uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || at != end || text.empty()) return std::nullopt;
  return value;
}

template <std::size_t N>
bool ReadBytes(const IniFile& ini, std::string_view key, std::array<unsigned char, N>& out) {
  const std::string bytes = Base64Decode(ini.ReadString(kSection, key, ""));
  // The decoded bytes must be exactly as long as the array; anything shorter or longer makes the
  // whole settings unreadable.
  if (bytes.size() != N) return false;
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return true;
}

template <std::size_t N>
std::string Encode(const std::array<unsigned char, N>& bytes) {
  return Base64Encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), N));
}

}  // namespace

UserForm FormOf(const IniFile& ini) {
  // Even an empty or unknown kdf value makes the user modern, and ReadModernSettings then finds no
  // usable settings for it.
  return ini.ReadString(kSection, "kdf", kAbsent) == kAbsent ? UserForm::kClassic
                                                             : UserForm::kModern;
}

std::optional<ModernSettings> ReadModernSettings(const IniFile& ini) {
  // Compared exactly, so "Argon2id" is not accepted.
  if (ini.ReadString(kSection, "kdf", "") != kKdfName) return std::nullopt;
  const std::optional<uint64_t> ops = ParseDecimal(ini.ReadString(kSection, "opslimit", ""));
  const std::optional<uint64_t> mem = ParseDecimal(ini.ReadString(kSection, "memlimit", ""));
  if (!ops || !mem) return std::nullopt;
  ModernSettings settings;
  settings.params = KdfParams{kArgon2id13, *ops, *mem};
  // Parameters beyond the ceiling are a damaged file, said as such; others
  // that cannot be run read as no settings at all.
  if (KdfParamsBeyondCeiling(settings.params)) throw KeyDerivationError(kKdfParamsDamaged);
  if (!KdfParamsAccepted(settings.params)) return std::nullopt;
  // Salt and check are read only after the parameters have passed both checks.
  if (!ReadBytes(ini, "salt", settings.salt) || !ReadBytes(ini, "check", settings.check)) {
    return std::nullopt;
  }
  return settings;
}

IniFile ModernSettingsIni(const ModernSettings& settings) {
  IniFile ini;
  WriteModernSettings(settings, ini);
  return ini;
}

void WriteModernSettings(const ModernSettings& settings, IniFile& ini) {
  // On a fresh IniFile each key is appended, so the file lists them in this order; keys already
  // present keep their place and take the new value.
  ini.WriteString(kSection, "kdf", kKdfName);
  ini.WriteString(kSection, "opslimit", std::to_string(settings.params.opslimit));
  ini.WriteString(kSection, "memlimit", std::to_string(settings.params.memlimit));
  ini.WriteString(kSection, "salt", Encode(settings.salt));
  ini.WriteString(kSection, "check", Encode(settings.check));
}

}  // namespace pivra
