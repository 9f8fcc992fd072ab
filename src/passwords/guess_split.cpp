/*
 * Finds the cheapest way, in bits, to read a password as a row of pieces, counting only readings
 * that use at least one Spanish part. CheapestSpanishReading runs a dynamic program over byte
 * positions. It draws from four kinds of pieces: the given parts, brute-force runs priced per
 * byte, digit runs, and four-digit years from kFirstYear to kLastYear. Every piece after the first
 * also pays a joint cost.
 */
#include "passwords/guess_split.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace pivra {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// zxcvbn's brute-force alphabet: the sizes of the kinds of characters present
// (any byte above ASCII counts as one of 100 more).
double BruteForceBitsPerByte(std::string_view password) {
  bool lower = false;
  bool upper = false;
  bool digit = false;
  bool symbol = false;
  bool other = false;
  for (char c : password) {
    if (c >= 'a' && c <= 'z')
      lower = true;
    else if (c >= 'A' && c <= 'Z')
      upper = true;
    else if (IsDigit(c))
      digit = true;
    else if (static_cast<unsigned char>(c) >= 0x80)
      other = true;
    else
      symbol = true;
  }
  // "abc1" has lowercase and digits, so 26 + 10 = 36 and each byte costs log2 36, about 5.17 bits.
  const int size = (lower ? 26 : 0) + (upper ? 26 : 0) + (digit ? 10 : 0) + (symbol ? 33 : 0) +
                   (other ? 100 : 0);
  return std::log2(static_cast<double>(size));
}

}  // namespace

double CheapestSpanishReading(std::string_view password, const std::vector<GuessPart>& given) {
  if (std::none_of(given.begin(), given.end(), [](const GuessPart& p) { return p.spanish; })) {
    return kInfinity;
  }
  std::vector<GuessPart> parts = given;
  // Parts are sorted by start so the single `part` cursor advances in step with `begin`.
  std::sort(parts.begin(), parts.end(),
            [](const GuessPart& a, const GuessPart& b) { return a.begin < b.begin; });
  const double brute = BruteForceBitsPerByte(password);
  const double digit = std::log2(10.0);
  const double year = std::log2(static_cast<double>(kLastYear - kFirstYear + 1));

  // best[pos][s]: the fewest bits that read the first pos bytes, s = whether a
  // Spanish part is among them. Every way of reaching pos is known before the
  // parts that begin there are taken.
  const std::size_t n = password.size();
  std::vector<std::array<double, 2>> best(n + 1, {kInfinity, kInfinity});
  best[0][0] = 0.0;
  auto part = parts.begin();
  for (std::size_t begin = 0; begin < n; ++begin) {
    const auto take = [&](std::size_t end, double bits, bool spanish) {
      // The first piece pays no joint. A later piece pays kLastPartBits if it reaches the end of
      // the password, and kMiddlePartBits otherwise.
      const double joint = begin == 0 ? 0.0 : end == n ? kLastPartBits : kMiddlePartBits;
      for (int had = 0; had < 2; ++had) {
        // The state becomes "has Spanish" when either the path so far or this piece has it.
        double& after = best[end][had != 0 || spanish ? 1 : 0];
        after = std::min(after, best[begin][had] + bits + joint);
      }
    };
    for (; part != parts.end() && part->begin == begin; ++part) {
      // Empty parts and parts running past the password are ignored.
      if (part->end > begin && part->end <= n) take(part->end, part->bits, part->spanish);
    }
    for (std::size_t end = begin + 1; end <= n; ++end) {
      take(end, brute * static_cast<double>(end - begin), false);
    }
    // `digits` ends the run of digits that starts at `begin`.
    std::size_t digits = begin;
    while (digits < n && IsDigit(password[digits])) ++digits;
    for (std::size_t end = begin + 1; end <= digits; ++end) {
      take(end, digit * static_cast<double>(end - begin), false);
    }
    if (digits - begin >= 4) {
      // A year reading is tried whenever at least four digits follow, using only the first four.
      const int value = (password[begin] - '0') * 1000 + (password[begin + 1] - '0') * 100 +
                        (password[begin + 2] - '0') * 10 + (password[begin + 3] - '0');
      if (value >= kFirstYear && value <= kLastYear) take(begin + 4, year, false);
    }
  }
  // Readings without a Spanish part stay in best[n][0] and are not returned. An empty password
  // never enters the loop and gives infinity.
  return best[n][1];
}

}  // namespace pivra
