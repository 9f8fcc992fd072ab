// Random passwords: every character drawn uniformly (libsodium's
// randombytes_uniform, no modulo bias) from the chosen character groups; and
// phrases of common Spanish words, every word drawn uniformly from the list.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/secret.h"

namespace pivra {

inline constexpr int kMinGeneratedLength = 8;
inline constexpr int kMaxGeneratedLength = 128;
inline constexpr int kDefaultGeneratedLength = 20;

struct GeneratorOptions {
  int length = kDefaultGeneratedLength;  // in characters
  bool upper = true;                     // A-Z
  bool lower = true;                     // a-z
  bool digits = true;                    // 0-9
  bool symbols = true;                   // the 32 printable ASCII symbols
  // Leaves out l, 1, I, O and 0, which are easily mistaken for each other.
  bool avoid_look_alike = false;
  // Characters to offer besides the groups (UTF-8; "ñ€" is fine). Those not
  // in a chosen group form one group more, which the password must hold too.
  std::string extra;
  // Characters never to use, whichever group offers them.
  std::string excluded;
};

enum class CharGroup { kUpper, kLower, kDigits, kSymbols };

// The characters `group` offers, in ASCII order.
std::string GroupCharacters(CharGroup group, bool avoid_look_alike);

// A password of options.length characters holding at least one character of
// every chosen group (the extra characters being one), and otherwise uniform:
// every such password is equally likely. Throws std::invalid_argument, with a
// message to show, when the length is outside 8 to 128, no character is left
// to draw, the exclusions empty a chosen group, or the extra or excluded
// characters are not printable UTF-8.
Secret GeneratePassword(const GeneratorOptions& options);

// log2 of how many passwords GeneratePassword may give for `options`: the
// bits an attacker who knows the options must guess. Throws as
// GeneratePassword does.
double PasswordEntropyBits(const GeneratorOptions& options);

inline constexpr int kMinPhraseWords = 4;
inline constexpr int kMaxPhraseWords = 10;
inline constexpr int kDefaultPhraseWords = 5;
// A separator is short: a few characters between words.
inline constexpr std::size_t kMaxSeparatorCharacters = 3;

struct PhraseOptions {
  int words = kDefaultPhraseWords;
  std::string separator = "-";  // between words; may be empty
  bool capitalize = false;      // each word's first letter in capitals
};

// The words phrases are made of: common Spanish words in a-z only, read and
// typed one way (src/passwords/lists/README.md tells how they were chosen).
std::size_t PhraseWordCount();
std::string_view PhraseWord(std::size_t index);  // index < PhraseWordCount()

// options.words words drawn uniformly and independently from the list,
// joined by the separator. Throws std::invalid_argument, with a message to
// show, when the count is outside 4 to 10 or the separator is longer than 3
// characters or not printable UTF-8.
Secret GeneratePhrase(const PhraseOptions& options);

// words × log2(PhraseWordCount()): the bits an attacker who knows the list and
// the options must guess.
double PhraseEntropyBits(int words);

}  // namespace pivra
