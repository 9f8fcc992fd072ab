#include "passwords/password_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace pivra {
namespace {

// The groups written out by hand.
const std::string kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const std::string kLower = "abcdefghijklmnopqrstuvwxyz";
const std::string kDigits = "0123456789";
const std::string kSymbols = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
const std::string kUpperNoLookAlike = "ABCDEFGHJKLMNPQRSTUVWXYZ";   // no I, O
const std::string kLowerNoLookAlike = "abcdefghijkmnopqrstuvwxyz";  // no l
const std::string kDigitsNoLookAlike = "23456789";                  // no 0, 1

std::vector<std::string> Groups(const GeneratorOptions& o) {
  std::vector<std::string> groups;
  if (o.upper) groups.push_back(o.avoid_look_alike ? kUpperNoLookAlike : kUpper);
  if (o.lower) groups.push_back(o.avoid_look_alike ? kLowerNoLookAlike : kLower);
  if (o.digits) groups.push_back(o.avoid_look_alike ? kDigitsNoLookAlike : kDigits);
  if (o.symbols) groups.push_back(kSymbols);
  return groups;
}

GeneratorOptions Options(int length, bool upper, bool lower, bool digits, bool symbols,
                         bool avoid) {
  GeneratorOptions o;
  o.length = length;
  o.upper = upper;
  o.lower = lower;
  o.digits = digits;
  o.symbols = symbols;
  o.avoid_look_alike = avoid;
  return o;
}

TEST(PasswordGenerator, GroupsAreTheHandWrittenOnes) {
  EXPECT_EQ(GroupCharacters(CharGroup::kUpper, false), kUpper);
  EXPECT_EQ(GroupCharacters(CharGroup::kLower, false), kLower);
  EXPECT_EQ(GroupCharacters(CharGroup::kDigits, false), kDigits);
  EXPECT_EQ(GroupCharacters(CharGroup::kSymbols, false), kSymbols);
  EXPECT_EQ(GroupCharacters(CharGroup::kUpper, true), kUpperNoLookAlike);
  EXPECT_EQ(GroupCharacters(CharGroup::kLower, true), kLowerNoLookAlike);
  EXPECT_EQ(GroupCharacters(CharGroup::kDigits, true), kDigitsNoLookAlike);
  EXPECT_EQ(GroupCharacters(CharGroup::kSymbols, true), kSymbols);
}

TEST(PasswordGenerator, LengthGroupsAndLookAlikesOverManyDraws) {
  const std::vector<GeneratorOptions> cases = {
      GeneratorOptions{},
      Options(8, true, true, true, true, false),
      Options(8, true, true, true, true, true),
      Options(128, false, false, true, false, false),
      Options(8, true, false, true, false, true),
      Options(13, false, true, false, true, true),
  };
  for (const GeneratorOptions& o : cases) {
    const std::vector<std::string> groups = Groups(o);
    std::string allowed;
    for (const std::string& g : groups) allowed += g;
    for (int draw = 0; draw < 1000; ++draw) {
      const Secret password = GeneratePassword(o);
      const std::string_view text = password.view();
      ASSERT_EQ(text.size(), static_cast<std::size_t>(o.length));
      for (char c : text) ASSERT_NE(allowed.find(c), std::string::npos) << text;
      for (const std::string& g : groups) {
        ASSERT_NE(text.find_first_of(g), std::string_view::npos) << "missing [" << g << "]";
      }
    }
  }
}

TEST(PasswordGenerator, RefusesBadOptions) {
  for (int length : {-1, 0, 7, 129, 1000}) {
    EXPECT_THROW(GeneratePassword(Options(length, true, true, true, true, false)),
                 std::invalid_argument);
  }
  EXPECT_THROW(GeneratePassword(Options(20, false, false, false, false, false)),
               std::invalid_argument);
  EXPECT_EQ(GeneratePassword(Options(8, true, false, false, false, false)).size(), 8u);
  EXPECT_EQ(GeneratePassword(Options(128, true, true, true, true, true)).size(), 128u);
}

// Every password of the right length holding each chosen group must be
// equally likely. Then one position's character c of group g has the
// probability (1/N) * A_g / B, by inclusion and exclusion over the groups
// that could be missing: B that all groups show in L characters, A_g that the
// other L - 1 characters hold every group but g. Characters of a small group
// are a little more frequent than those of a large one, so a generator that
// merely drew uniformly, or forced one character per group, fails this.
std::map<char, double> ExpectedShares(const GeneratorOptions& o) {
  const std::vector<std::string> groups = Groups(o);
  double n = 0;
  for (const std::string& g : groups) n += static_cast<double>(g.size());
  // P(no character of the groups in `missing` among `length` characters),
  // summed with signs over every subset of the groups except `skip`.
  auto all_present = [&](int length, int skip) {
    double sum = 0;
    for (unsigned subset = 0; subset < (1u << groups.size()); ++subset) {
      if (skip >= 0 && (subset & (1u << skip))) continue;
      double left_out = 0;
      int size = 0;
      for (std::size_t g = 0; g < groups.size(); ++g) {
        if (subset & (1u << g)) {
          left_out += static_cast<double>(groups[g].size());
          ++size;
        }
      }
      sum += (size % 2 ? -1 : 1) * std::pow(1 - left_out / n, length);
    }
    return sum;
  };
  const double b = all_present(o.length, -1);
  std::map<char, double> shares;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const double a = all_present(o.length - 1, static_cast<int>(g));
    for (char c : groups[g]) shares[c] = a / (n * b);
  }
  return shares;
}

// Wilson and Hilferty's approximation of the chi-square quantile.
double ChiSquareQuantile(double degrees, double z) {
  const double h = 2.0 / (9.0 * degrees);
  return degrees * std::pow(1 - h + z * std::sqrt(h), 3);
}

TEST(PasswordGenerator, EveryAllowedPasswordEquallyLikely) {
  for (const GeneratorOptions& o : {GeneratorOptions{}, Options(8, true, false, true, false, true),
                                    Options(10, false, true, true, true, false)}) {
    const std::map<char, double> shares = ExpectedShares(o);
    double total_share = 0;
    for (const auto& [c, share] : shares) total_share += share;
    ASSERT_NEAR(total_share, 1.0, 1e-9);

    // One position per password, moving along, so the counts are independent.
    constexpr int kDraws = 30000;
    std::map<char, int> counts;
    for (int draw = 0; draw < kDraws; ++draw) {
      ++counts[GeneratePassword(o).view()[static_cast<std::size_t>(draw % o.length)]];
    }
    double chi_square = 0;
    for (const auto& [c, share] : shares) {
      const double expected = share * kDraws;
      const double seen = counts.count(c) ? counts[c] : 0;
      chi_square += (seen - expected) * (seen - expected) / expected;
    }
    // A fair generator fails this about once in a million runs.
    EXPECT_LT(chi_square, ChiSquareQuantile(static_cast<double>(shares.size() - 1), 4.75))
        << "length " << o.length << ", " << shares.size() << " characters";
  }
}

}  // namespace
}  // namespace pivra
