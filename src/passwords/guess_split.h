// The cheapest reading of a password as parts, when some of them are Spanish
// words: what zxcvbn does over its own matches, here over its chosen parts
// plus the Spanish words it does not know.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace pivra {

// Bytes [begin, end) of the password read one way, and log2 of the guesses
// that takes.
struct GuessPart {
  std::size_t begin = 0;
  std::size_t end = 0;
  double bits = 0.0;
  bool spanish = false;  // a word of the Spanish lists
};

// Charged, as zxcvbn does, for every part after the first: an attacker must
// also guess how the parts are put together. The last part costs less.
inline constexpr double kMiddlePartBits = 1.75;
inline constexpr double kLastPartBits = 1.0;
// zxcvbn takes four digits from 1901 to 2050 for a year: one of 150.
inline constexpr int kFirstYear = 1901;
inline constexpr int kLastYear = 2050;

// log2 of the fewest guesses over the ways of reading all of `password` as
// consecutive parts, at least one of them Spanish. The parts are those given,
// runs of digits (10 guesses a digit), years, and runs of any bytes guessed
// one by one among the kinds of characters the password holds (zxcvbn's brute
// force). Infinity when no Spanish part is given.
double CheapestSpanishReading(std::string_view password, const std::vector<GuessPart>& parts);

}  // namespace pivra
