// Random passwords: every character drawn uniformly (libsodium's
// randombytes_uniform, no modulo bias) from the chosen character groups.
#pragma once

#include <string>

#include "common/secret.h"

namespace pivra {

inline constexpr int kMinGeneratedLength = 8;
inline constexpr int kMaxGeneratedLength = 128;
inline constexpr int kDefaultGeneratedLength = 20;

struct GeneratorOptions {
  int length = kDefaultGeneratedLength;
  bool upper = true;    // A-Z
  bool lower = true;    // a-z
  bool digits = true;   // 0-9
  bool symbols = true;  // the 32 printable ASCII symbols
  // Leaves out l, 1, I, O and 0, which are easily mistaken for each other.
  bool avoid_look_alike = false;
};

enum class CharGroup { kUpper, kLower, kDigits, kSymbols };

// The characters `group` offers, in ASCII order.
std::string GroupCharacters(CharGroup group, bool avoid_look_alike);

// A password of options.length characters holding at least one character of
// every chosen group, and otherwise uniform: every such password is equally
// likely. Throws std::invalid_argument when the length is outside 8 to 128
// or no group is chosen.
Secret GeneratePassword(const GeneratorOptions& options);

}  // namespace pivra
