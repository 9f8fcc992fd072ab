// Finds the words of the Spanish lists in a password the way zxcvbn finds its
// English ones: in any case, with or without accents, and with the usual
// l33t stand-ins (4 for a, 3 for e, 0 for o, $ for s...).
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "passwords/spanish_dictionary.h"

namespace pivra {

// Words shorter than this are left to the other parts of the estimate: at the
// cost of a whole list they are never cheaper than guessing their letters.
inline constexpr std::size_t kMinSpanishWordLetters = 3;

// One word found: bytes [begin, end) of the password, and log2 of the
// guesses it takes, as zxcvbn weighs a dictionary word: its rank times the
// ways of writing it in capitals times the ways of writing it in l33t.
struct WordMatch {
  std::size_t begin = 0;
  std::size_t end = 0;
  double bits = 0.0;
};

// Every word of `dictionary` found at any place in `password`, overlapping
// ones included.
std::vector<WordMatch> FindSpanishWords(std::string_view password,
                                        const SpanishDictionary& dictionary);
// The same over the lists compiled in (spanish_lists.h), read on first use.
std::vector<WordMatch> FindSpanishWords(std::string_view password);

}  // namespace pivra
