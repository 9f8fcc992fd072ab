/*
 * Loads and saves the `bloqueo` section of the user's preferences file. Loading starts from
 * SessionSettings' defaults and lets SettingsReader overwrite each key that parses within its
 * range, flagging damage for a notice. A read failure becomes a notice chosen by its errno, except
 * for a missing file. Saving checks the ranges first, then merges the section into the file as it
 * stands, so that the other sections survive, and writes the file back whole.
 */
#include "accounts/session_settings.h"

#include <cerrno>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "accounts/ini_file.h"
#include "accounts/preferences_file.h"
#include "common/file_io.h"

namespace pivra {
namespace {

constexpr std::string_view kSection = "bloqueo";
constexpr std::string_view kMinutesIdle = "minutes_idle";
constexpr std::string_view kOnScreenLock = "on_screen_lock";
constexpr std::string_view kOnSuspend = "on_suspend";
constexpr std::string_view kOnMinimize = "on_minimize";
constexpr std::string_view kClipboardSeconds = "clipboard_seconds";
// A value no INI line can hold: tells a missing key from an empty one.
constexpr std::string_view kAbsent = "\n";

constexpr const char* kDamagedNotice =
    "Las preferencias de bloqueo de este usuario estaban dañadas; se usan los valores por "
    "omisión.";
constexpr const char* kUnreadableNotice =
    "No se pudieron leer las preferencias de bloqueo de este usuario; se usan los valores por "
    "omisión.";

// Ignores case for ASCII letters only: "TRUE" and "True" match "true", while any other byte must
// be identical.
bool SameAsciiWord(std::string_view text, std::string_view lower_word) {
  if (text.size() != lower_word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != lower_word[i]) return false;
  }
  return true;
}

// Accepts 1/0 and true/false in any ASCII case. "yes" or an empty value give nullopt, which the
// reader counts as damage.
std::optional<bool> ParseFlag(std::string_view text) {
  if (text == "1" || SameAsciiWord(text, "true")) return true;
  if (text == "0" || SameAsciiWord(text, "false")) return false;
  return std::nullopt;
}

// Reads the section's keys one by one into `settings`, which holds the
// defaults: a key that is absent keeps its default quietly, a damaged one
// keeps it too and is remembered.
class SettingsReader {
 public:
  SettingsReader(const IniFile& ini, SessionSettings& settings) : ini_(ini), settings_(settings) {}

  // `parse` gives the value of a text, nullopt for one it does not allow.
  template <typename T, typename Parse>
  void Read(std::string_view key, T SessionSettings::*field, Parse parse) {
    // Using kAbsent as the fallback lets an empty value such as "minutes_idle=" count as present
    // and damaged rather than missing.
    const std::string text = ini_.ReadString(kSection, key, kAbsent);
    if (text == kAbsent) return;
    ++present_;
    const std::optional<T> value = parse(text);
    if (value) {
      // Only a valid value replaces the default. A damaged one leaves the field as it was and the
      // remaining keys still load.
      settings_.*field = *value;
    } else {
      damaged_ = true;
    }
  }

  // A file with none of the keys is not a file of these settings.
  bool sound() const { return present_ > 0 && !damaged_; }

 private:
  const IniFile& ini_;
  SessionSettings& settings_;
  int present_ = 0;
  bool damaged_ = false;
};

// Only the two numbers have ranges to check. For example, clipboard_seconds=4 fails against the
// minimum of 5.
bool WithinRange(const SessionSettings& s) {
  return s.minutes_idle >= 0 && s.minutes_idle <= kMinutesIdleMax &&
         s.clipboard_seconds >= kClipboardSecondsMin && s.clipboard_seconds <= kClipboardSecondsMax;
}

}  // namespace

LoadedSessionSettings LoadSessionSettings(const Paths& paths, const std::string& user) {
  LoadedSessionSettings loaded;
  std::string bytes;
  try {
    bytes = ReadPreferencesBytes(paths, user);
  } catch (const fileio::FileError& e) {
    // A missing file is the case of a user who never saved these settings: defaults and no notice.
    if (e.code() == ENOENT) return loaded;
    // An oversized file counts as damaged, and any other read error as unreadable.
    loaded.notice = e.code() == EFBIG ? kDamagedNotice : kUnreadableNotice;
    return loaded;
  }
  const IniFile ini = IniFile::Parse(bytes);
  SettingsReader reader(ini, loaded.settings);
  reader.Read(kMinutesIdle, &SessionSettings::minutes_idle,
              [](std::string_view text) { return ParseNumberInRange(text, 0, kMinutesIdleMax); });
  reader.Read(kOnScreenLock, &SessionSettings::on_screen_lock, ParseFlag);
  reader.Read(kOnSuspend, &SessionSettings::on_suspend, ParseFlag);
  reader.Read(kOnMinimize, &SessionSettings::on_minimize, ParseFlag);
  reader.Read(kClipboardSeconds, &SessionSettings::clipboard_seconds, [](std::string_view text) {
    return ParseNumberInRange(text, kClipboardSecondsMin, kClipboardSecondsMax);
  });
  // A file that holds none of the five keys, for example one with only other sections, also gets
  // the damaged notice.
  if (!reader.sound()) loaded.notice = kDamagedNotice;
  return loaded;
}

void SaveSessionSettings(const Paths& paths, const std::string& user,
                         const SessionSettings& settings) {
  // Checked before the file is touched, so a value out of range leaves the file as it was.
  if (!WithinRange(settings)) throw std::invalid_argument("preferencias de bloqueo fuera de rango");
  IniFile ini = PreferencesToUpdate(paths, user);  // the other sections stay
  // Values are written in the forms the loader accepts: decimal numbers, and 1/0 for flags.
  ini.WriteString(kSection, kMinutesIdle, std::to_string(settings.minutes_idle));
  ini.WriteString(kSection, kOnScreenLock, settings.on_screen_lock ? "1" : "0");
  ini.WriteString(kSection, kOnSuspend, settings.on_suspend ? "1" : "0");
  ini.WriteString(kSection, kOnMinimize, settings.on_minimize ? "1" : "0");
  ini.WriteString(kSection, kClipboardSeconds, std::to_string(settings.clipboard_seconds));
  WritePreferences(paths, user, ini);
}

}  // namespace pivra
