#include "passwords/password_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/temp_dir.h"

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
std::map<char, double> ExpectedShares(const std::vector<std::string>& groups, int length) {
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
  const double b = all_present(length, -1);
  std::map<char, double> shares;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const double a = all_present(length - 1, static_cast<int>(g));
    for (char c : groups[g]) shares[c] = a / (n * b);
  }
  return shares;
}

// Wilson and Hilferty's approximation of the chi-square quantile.
double ChiSquareQuantile(double degrees, double z) {
  const double h = 2.0 / (9.0 * degrees);
  return degrees * std::pow(1 - h + z * std::sqrt(h), 3);
}

GeneratorOptions WithCharacters(GeneratorOptions o, const std::string& extra,
                                const std::string& excluded) {
  o.extra = extra;
  o.excluded = excluded;
  return o;
}

TEST(PasswordGenerator, EveryAllowedPasswordEquallyLikely) {
  // The groups each options give, by hand: with extras and exclusions, the
  // digits less 0 and the extras that no chosen group offers ("5" is a digit).
  const std::pair<GeneratorOptions, std::vector<std::string>> cases[] = {
      {GeneratorOptions{}, Groups(GeneratorOptions{})},
      {Options(8, true, false, true, false, true),
       Groups(Options(8, true, false, true, false, true))},
      {Options(10, false, true, true, true, false),
       Groups(Options(10, false, true, true, true, false))},
      {WithCharacters(Options(8, false, false, true, false, false), "!#5", "0"),
       {"123456789", "!#"}},
  };
  for (const auto& [o, groups] : cases) {
    const std::map<char, double> shares = ExpectedShares(groups, o.length);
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

TEST(PasswordGenerator, ExtraAndExcludedCharacters) {
  // Only extras, two of them outside ASCII (and one given twice): one group
  // of two characters, counted as characters, not bytes.
  const GeneratorOptions only_extra =
      WithCharacters(Options(8, false, false, false, false, false), "ñ€ñ", "");
  int enye = 0;
  int euro = 0;
  for (int draw = 0; draw < 200; ++draw) {
    const std::string text(GeneratePassword(only_extra).view());
    std::string rest = text;
    int characters = 0;
    for (std::size_t pos; (pos = rest.find("ñ")) != std::string::npos; ++enye, ++characters) {
      rest.erase(pos, 2);
    }
    for (std::size_t pos; (pos = rest.find("€")) != std::string::npos; ++euro, ++characters) {
      rest.erase(pos, 3);
    }
    ASSERT_TRUE(rest.empty()) << text;
    ASSERT_EQ(characters, 8) << text;
  }
  EXPECT_GT(enye, 600);  // 800 of 1600 expected
  EXPECT_GT(euro, 600);
  // Exclusions leave the excluded out of every group.
  const GeneratorOptions no_vowels = WithCharacters(GeneratorOptions{}, "", "aeiouAEIOU");
  for (int draw = 0; draw < 200; ++draw) {
    ASSERT_EQ(std::string(GeneratePassword(no_vowels).view()).find_first_of("aeiouAEIOU"),
              std::string::npos);
  }

  const GeneratorOptions refused[] = {
      WithCharacters(Options(8, false, false, true, false, false), "", "0123456789"),
      WithCharacters(Options(8, false, false, false, false, false), "ab", "ab"),
      WithCharacters(GeneratorOptions{}, "\x01", ""),
      WithCharacters(GeneratorOptions{}, "\xff", ""),
      WithCharacters(GeneratorOptions{}, "", "\xc3"),
  };
  for (const GeneratorOptions& o : refused) {
    EXPECT_THROW(GeneratePassword(o), std::invalid_argument);
    EXPECT_THROW(PasswordEntropyBits(o), std::invalid_argument);
  }
}

TEST(PasswordGenerator, CharacterEntropy) {
  // One group: length × log2(size). Several: log2 of the strings holding
  // each, counted by hand. Digits less 0 and "!#", 8 characters:
  // 11^8 - 9^8 - 2^8 = 214358881 - 43046721 - 256.
  EXPECT_NEAR(PasswordEntropyBits(Options(8, false, false, true, false, false)),
              8 * std::log2(10.0), 1e-9);
  EXPECT_NEAR(PasswordEntropyBits(Options(128, false, true, false, false, false)),
              128 * std::log2(26.0), 1e-9);
  EXPECT_NEAR(
      PasswordEntropyBits(WithCharacters(Options(8, false, false, true, false, false), "!#", "0")),
      std::log2(171311904.0), 1e-9);
  // Upper and lower case, 8 letters: 52^8 - 2 × 26^8.
  EXPECT_NEAR(PasswordEntropyBits(Options(8, true, true, false, false, false)),
              std::log2(53459728531456.0 - 2 * 208827064576.0), 1e-9);
}

// The phrase words as committed, read from the file.
std::vector<std::string> CommittedPhraseWords() {
  std::istringstream lines(
      test::ReadTestFile(test::SourcePath("src/passwords/lists/phrase_words.txt")));
  std::vector<std::string> words;
  for (std::string line; std::getline(lines, line);) words.push_back(line);
  return words;
}

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(separator, start)) != std::string::npos;
       start = at + separator.size()) {
    parts.push_back(text.substr(start, at - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

TEST(PhraseGenerator, TheCommittedListAndItsEntropy) {
  const std::vector<std::string> words = CommittedPhraseWords();
  ASSERT_GT(words.size(), 2000u);
  ASSERT_EQ(PhraseWordCount(), words.size());
  for (std::size_t i = 0; i < words.size(); i += 97) EXPECT_EQ(PhraseWord(i), words[i]);
  for (int count = kMinPhraseWords; count <= kMaxPhraseWords; ++count) {
    EXPECT_NEAR(PhraseEntropyBits(count), count * std::log2(static_cast<double>(words.size())),
                1e-9);
  }
}

TEST(PhraseGenerator, WordsSeparatorAndCapitals) {
  const std::vector<std::string> words = CommittedPhraseWords();
  const std::set<std::string> known(words.begin(), words.end());
  struct Case {
    int count;
    std::string separator;
    bool capitalize;
  };
  for (const Case& c :
       {Case{4, "-", false}, Case{10, " ", true}, Case{6, "·+", false}, Case{5, "", true}}) {
    PhraseOptions o;
    o.words = c.count;
    o.separator = c.separator;
    o.capitalize = c.capitalize;
    for (int draw = 0; draw < 100; ++draw) {
      std::string text(GeneratePhrase(o).view());
      std::vector<std::string> parts;
      if (c.separator.empty()) {
        // Capitals mark where each word begins.
        for (char ch : text) {
          if (ch >= 'A' && ch <= 'Z') parts.emplace_back();
          ASSERT_FALSE(parts.empty()) << text;
          parts.back().push_back(ch);
        }
      } else {
        parts = Split(text, c.separator);
      }
      ASSERT_EQ(parts.size(), static_cast<std::size_t>(c.count)) << text;
      for (std::string& part : parts) {
        ASSERT_FALSE(part.empty());
        if (c.capitalize) {
          ASSERT_TRUE(part[0] >= 'A' && part[0] <= 'Z') << text;
          part[0] = static_cast<char>(part[0] - 'A' + 'a');
        }
        ASSERT_TRUE(known.count(part)) << part;
      }
    }
  }
  for (int count : {-1, 0, 3, 11}) {
    PhraseOptions o;
    o.words = count;
    EXPECT_THROW(GeneratePhrase(o), std::invalid_argument) << count;
  }
  for (const char* separator : {"----", "\t", "\n", "\xff"}) {
    PhraseOptions o;
    o.separator = separator;
    EXPECT_THROW(GeneratePhrase(o), std::invalid_argument) << separator;
  }
}

TEST(PhraseGenerator, EveryWordEquallyLikely) {
  const std::vector<std::string> words = CommittedPhraseWords();
  std::map<std::string, int> counts;
  PhraseOptions o;
  o.words = kMaxPhraseWords;
  o.separator = " ";
  // Ten draws a word on average: enough for the chi-square's approximation.
  const int phrases = static_cast<int>(words.size());
  for (int i = 0; i < phrases; ++i) {
    for (const std::string& word : Split(std::string(GeneratePhrase(o).view()), " ")) {
      ++counts[word];
    }
  }
  ASSERT_LE(counts.size(), words.size());
  const double expected = static_cast<double>(phrases) * kMaxPhraseWords / words.size();
  double chi_square = 0;
  for (const std::string& word : words) {
    const double seen = counts.count(word) ? counts[word] : 0;
    chi_square += (seen - expected) * (seen - expected) / expected;
  }
  // A fair draw fails this about once in a million runs.
  EXPECT_LT(chi_square, ChiSquareQuantile(static_cast<double>(words.size() - 1), 4.75));
  // A draw that favours no word still must not be too even either: a
  // generator cycling through the list would give a chi-square near 0.
  EXPECT_GT(chi_square, ChiSquareQuantile(static_cast<double>(words.size() - 1), -4.75));
}

}  // namespace
}  // namespace pivra
