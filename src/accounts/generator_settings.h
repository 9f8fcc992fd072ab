// How a user last set up the password generator, kept in preferencias.ini in
// the user's folder, section `generador`:
//   mode=characters        "characters" or "phrase"
//   length=20              characters of a password, 8 to 128
//   upper=1 lower=1 digits=1 symbols=1   the character groups
//   avoid_look_alike=0     leave out l, 1, I, O and 0
//   extra="ñ€"             characters to add; quoted, so that spaces survive
//   excluded=""            characters never to use
//   words=5                words of a phrase, 4 to 10
//   separator="-"          between the words, up to 3 characters
//   capitalize=0           each word's first letter in capitals
// Nothing here is secret. A value that is missing or damaged gives its
// default: these are conveniences, never worth an error.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "accounts/paths.h"

namespace pivra {

// The generator's own ranges and defaults (passwords/password_generator.h),
// repeated because accounts comes before passwords; a unit test keeps the
// two in step.
inline constexpr int kStoredLengthMin = 8;
inline constexpr int kStoredLengthMax = 128;
inline constexpr int kStoredLengthDefault = 20;
inline constexpr int kStoredWordsMin = 4;
inline constexpr int kStoredWordsMax = 10;
inline constexpr int kStoredWordsDefault = 5;
inline constexpr std::size_t kStoredSeparatorMax = 3;  // characters
// The most characters kept of the characters to add or to exclude.
inline constexpr std::size_t kStoredCharactersMax = 64;

enum class GeneratorMode { kCharacters, kPhrase };

struct GeneratorSettings {
  GeneratorMode mode = GeneratorMode::kCharacters;
  int length = kStoredLengthDefault;
  bool upper = true;
  bool lower = true;
  bool digits = true;
  bool symbols = true;
  bool avoid_look_alike = false;
  std::string extra;
  std::string excluded;
  int words = kStoredWordsDefault;
  std::string separator = "-";
  bool capitalize = false;

  friend bool operator==(const GeneratorSettings&, const GeneratorSettings&) = default;
};

// Whether `text` can be kept as one of the texts above: well-formed UTF-8 of
// at most `most_characters` characters, none of them a control character.
bool IsStorableGeneratorText(std::string_view text, std::size_t most_characters);

// The user's settings; the defaults for what is missing, damaged or out of
// range, and all of them when the file is missing, unreadable or larger than
// 64 KiB. Throws only std::bad_alloc.
GeneratorSettings LoadGeneratorSettings(const Paths& paths, const std::string& user);

// Writes the section into the user's file, whose other sections stay as they
// were (mode 0600). The user's folder must exist. Throws fileio::FileError,
// and std::invalid_argument for a number out of range or a text that is not
// storable.
void SaveGeneratorSettings(const Paths& paths, const std::string& user,
                           const GeneratorSettings& settings);

}  // namespace pivra
