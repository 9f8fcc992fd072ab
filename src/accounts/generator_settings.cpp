/*
 * Loads and saves the generator section of a user's preferences file through IniFile. Loading
 * starts from a default GeneratorSettings and lets SettingsReader overwrite one field per key,
 * each through its own parser, so a missing or refused value never disturbs the others. Saving
 * checks the whole struct with CheckStorable, then rewrites only this section's keys in the file
 * that PreferencesToUpdate returned and hands it to WritePreferences. Texts go out quoted and come
 * back through IniFile's unquoting, so their spaces round-trip.
 */
#include "accounts/generator_settings.h"

#include <optional>
#include <stdexcept>

#include "accounts/ini_file.h"
#include "accounts/preferences_file.h"
#include "common/file_io.h"
#include "common/utf8.h"

namespace pivra {
namespace {

constexpr std::string_view kSection = "generador";
// A value no INI line can hold: tells a missing key from an empty one.
constexpr std::string_view kAbsent = "\n";

constexpr std::string_view kCharactersMode = "characters";
constexpr std::string_view kPhraseMode = "phrase";

// Only the exact texts "1" and "0" count; "yes", "true" or "2" keep the default.
std::optional<bool> ParseFlag(std::string_view text) {
  if (text == "1") return true;
  if (text == "0") return false;
  return std::nullopt;
}

std::optional<GeneratorMode> ParseMode(std::string_view text) {
  if (text == kCharactersMode) return GeneratorMode::kCharacters;
  if (text == kPhraseMode) return GeneratorMode::kPhrase;
  return std::nullopt;
}

// Refuses the same texts that SaveGeneratorSettings would refuse, so a hand-edited file cannot
// load a value that could not be saved back.
std::optional<std::string> ParseText(std::string_view text, std::size_t most_characters) {
  if (!IsStorableGeneratorText(text, most_characters)) return std::nullopt;
  return std::string(text);
}

// Reads the section's keys into `settings`, which holds the defaults: a key
// that is missing or damaged keeps its default.
class SettingsReader {
 public:
  SettingsReader(const IniFile& ini, GeneratorSettings& settings)
      : ini_(ini), settings_(settings) {}

  // `parse` gives the value of a text, nullopt for one it does not allow.
  template <typename T, typename Parse>
  void Read(std::string_view key, T GeneratorSettings::*field, Parse parse) {
    // ReadString has already stripped the value and taken off one pair of quotes, so a line
    // separator=" - " arrives here as space, hyphen, space.
    const std::string text = ini_.ReadString(kSection, key, kAbsent);
    if (text == kAbsent) return;
    std::optional<T> value = parse(text);
    // A value the parser refuses leaves the field as it was, which for the fresh GeneratorSettings
    // that LoadGeneratorSettings passes in is its default.
    if (value) settings_.*field = std::move(*value);
  }

 private:
  const IniFile& ini_;
  GeneratorSettings& settings_;
};

// Runs before the file is read or written, so settings that could not be loaded back throw and
// leave the preferences untouched.
void CheckStorable(const GeneratorSettings& s) {
  const bool numbers_fit = s.length >= kStoredLengthMin && s.length <= kStoredLengthMax &&
                           s.words >= kStoredWordsMin && s.words <= kStoredWordsMax;
  const bool texts_fit = IsStorableGeneratorText(s.extra, kStoredCharactersMax) &&
                         IsStorableGeneratorText(s.excluded, kStoredCharactersMax) &&
                         IsStorableGeneratorText(s.separator, kStoredSeparatorMax);
  if (!numbers_fit || !texts_fit) {
    throw std::invalid_argument("preferencias del generador fuera de rango");
  }
}

// Quoted, so that the file's reader keeps leading and trailing spaces: it
// takes off one pair of quotes, whatever the text holds between them.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  out.append(text).push_back('"');
  return out;
}

const char* Flag(bool on) {
  return on ? "1" : "0";
}

}  // namespace

// Counts code points, not bytes: "ñ€" is five bytes but two characters, so it fits a limit of 2. A
// malformed sequence (Utf8CharAt returning 0), a C0 control such as tab or LF, DEL, or a C1
// control makes the text unstorable whatever its length, and the empty text is always storable.
// Keeping LF out also means no stored text can equal kAbsent.
bool IsStorableGeneratorText(std::string_view text, std::size_t most_characters) {
  std::size_t characters = 0;
  for (std::size_t pos = 0; pos < text.size(); ++characters) {
    char32_t c = 0;
    const std::size_t size = Utf8CharAt(text, pos, c);
    if (size == 0 || c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;
    pos += size;
  }
  return characters <= most_characters;
}

GeneratorSettings LoadGeneratorSettings(const Paths& paths, const std::string& user) {
  GeneratorSettings settings;
  std::string bytes;
  try {
    // Any read failure, whatever its cause, gives the full set of defaults instead of an error.
    bytes = ReadPreferencesBytes(paths, user);
  } catch (const fileio::FileError&) {
    return settings;
  }
  const IniFile ini = IniFile::Parse(bytes);
  SettingsReader reader(ini, settings);
  reader.Read("mode", &GeneratorSettings::mode, ParseMode);
  reader.Read("length", &GeneratorSettings::length, [](std::string_view text) {
    return ParseNumberInRange(text, kStoredLengthMin, kStoredLengthMax);
  });
  reader.Read("upper", &GeneratorSettings::upper, ParseFlag);
  reader.Read("lower", &GeneratorSettings::lower, ParseFlag);
  reader.Read("digits", &GeneratorSettings::digits, ParseFlag);
  reader.Read("symbols", &GeneratorSettings::symbols, ParseFlag);
  reader.Read("avoid_look_alike", &GeneratorSettings::avoid_look_alike, ParseFlag);
  reader.Read("extra", &GeneratorSettings::extra,
              [](std::string_view text) { return ParseText(text, kStoredCharactersMax); });
  reader.Read("excluded", &GeneratorSettings::excluded,
              [](std::string_view text) { return ParseText(text, kStoredCharactersMax); });
  reader.Read("words", &GeneratorSettings::words, [](std::string_view text) {
    return ParseNumberInRange(text, kStoredWordsMin, kStoredWordsMax);
  });
  reader.Read("separator", &GeneratorSettings::separator,
              [](std::string_view text) { return ParseText(text, kStoredSeparatorMax); });
  reader.Read("capitalize", &GeneratorSettings::capitalize, ParseFlag);
  return settings;
}

void SaveGeneratorSettings(const Paths& paths, const std::string& user,
                           const GeneratorSettings& settings) {
  CheckStorable(settings);
  const GeneratorSettings& s = settings;
  IniFile ini = PreferencesToUpdate(paths, user);  // the other sections stay
  // Any mode other than kPhrase is written as characters, the same value a reader falls back to.
  ini.WriteString(kSection, "mode",
                  s.mode == GeneratorMode::kPhrase ? kPhraseMode : kCharactersMode);
  ini.WriteString(kSection, "length", std::to_string(s.length));
  ini.WriteString(kSection, "upper", Flag(s.upper));
  ini.WriteString(kSection, "lower", Flag(s.lower));
  ini.WriteString(kSection, "digits", Flag(s.digits));
  ini.WriteString(kSection, "symbols", Flag(s.symbols));
  ini.WriteString(kSection, "avoid_look_alike", Flag(s.avoid_look_alike));
  ini.WriteString(kSection, "extra", Quoted(s.extra));
  ini.WriteString(kSection, "excluded", Quoted(s.excluded));
  ini.WriteString(kSection, "words", std::to_string(s.words));
  ini.WriteString(kSection, "separator", Quoted(s.separator));
  ini.WriteString(kSection, "capitalize", Flag(s.capitalize));
  WritePreferences(paths, user, ini);
}

}  // namespace pivra
