// The pieces of the Spanish strength matcher over small hand-made lists, with
// zxcvbn's variation counts worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "passwords/guess_split.h"
#include "passwords/spanish_dictionary.h"
#include "passwords/spanish_letters.h"
#include "passwords/spanish_matches.h"

namespace pivra {
namespace {

TEST(SpanishLetters, FoldCaseAccentsAndEnye) {
  const std::pair<const char*, const char*> cases[] = {
      {"contraseña", "contrasena"},
      {"CONTRASEÑA", "contrasena"},
      {"ÁÉÍÓÚÜÑ", "aeiouun"},
      {"áéíóúüñ", "aeiouun"},
      {"José Luis", "joseluis"},
      {"Castilla-La Mancha", "castillalamancha"},
      {"Çàè", "cae"},
      {"abc1", ""},
      {"a€", ""},
      {"a\xff", ""},
      {"", ""},
  };
  for (const auto& [word, folded] : cases) EXPECT_EQ(FoldWord(word), folded) << word;
}

TEST(SpanishLetters, LetterSizeAndCase) {
  const std::string text = "aÑ€x";  // a (1 byte), Ñ (2), € (3), x
  FoldedLetter letter = FoldLetterAt(text, 1);
  EXPECT_EQ(letter.letter, 'n');
  EXPECT_EQ(letter.size, 2);
  EXPECT_TRUE(letter.upper);
  letter = FoldLetterAt(text, 3);
  EXPECT_EQ(letter.letter, 0);
  EXPECT_EQ(letter.size, 3);
  EXPECT_EQ(FoldLetterAt("\xc3", 0).size, 1);  // cut short: one stray byte
}

TEST(SpanishDictionary, RanksFoldsAndIndex) {
  // A ranked list ranks by line; an unranked one ranks every word as its size;
  // a word in both keeps the smaller rank; lines of no letters are left out.
  const SpanishDictionary dictionary(
      {{"Peña\nPena\nárbol\n\n123\n", true}, {"arbol\r\nzeta\ncasa\n", false}});
  EXPECT_EQ(dictionary.Index(), "arbol 3\ncasa 3\npena 1\nzeta 3\n");
  EXPECT_EQ(dictionary.size(), 4u);
  EXPECT_EQ(dictionary.longest(), 5u);
  EXPECT_EQ(SpanishDictionary::FromIndex(dictionary.Index()).Index(), dictionary.Index());

  for (const char* bad : {"b 1\na 1\n", "a 1\na 1\n", "a\n", "a 0\n", "a 1x\n", "Á 1\n", " 1\n"}) {
    EXPECT_THROW(SpanishDictionary::FromIndex(bad), std::invalid_argument) << bad;
  }
}

TEST(SpanishDictionary, NarrowWalksPrefixes) {
  const SpanishDictionary dictionary({{"sol\nsola\nsolar\nsal\nsu\n", true}});
  // Sorted: sal, sol, sola, solar, su.
  SpanishDictionary::Range range = dictionary.Narrow(dictionary.All(), 0, 's');
  EXPECT_EQ(range.end - range.begin, 5u);
  EXPECT_EQ(dictionary.RankOf(range, 1), 0u);
  range = dictionary.Narrow(range, 1, 'o');
  EXPECT_EQ(range.end - range.begin, 3u);
  range = dictionary.Narrow(range, 2, 'l');
  EXPECT_EQ(dictionary.RankOf(range, 3), 1u);                             // "sol"
  EXPECT_EQ(dictionary.RankOf(dictionary.Narrow(range, 3, 'a'), 4), 2u);  // "sola"
  EXPECT_TRUE(dictionary.Narrow(range, 3, 'e').empty());
}

struct MatchCase {
  const char* password;
  std::size_t begin;
  std::size_t end;
  double guesses;  // rank × case variations × l33t variations, by hand
};

TEST(SpanishMatches, VariationsAsZxcvbnCountsThem) {
  // "casa" ranks 4 and "sol" 2; "pena" ranks 3 (an unranked list of three).
  const SpanishDictionary dictionary({{"x\nsol\nxx\ncasa\n", true}, {"peña\nzzz\nyyy\n", false}});
  const MatchCase cases[] = {
      {"casa", 0, 4, 4},         // all small letters
      {"Casa", 0, 4, 4 * 2},     // first capital only
      {"casA", 0, 4, 4 * 2},     // last capital only
      {"CASA", 0, 4, 4 * 2},     // all capitals
      {"CaSa", 0, 4, 4 * 10},    // 2 of 4: C(4,1) + C(4,2)
      {"c4sa", 0, 4, 4 * 2},     // 4 for a, one plain a: C(2,1)
      {"c4s4", 0, 4, 4 * 2},     // every a replaced
      {"$0l", 0, 3, 2 * 2 * 2},  // $ for s, 0 for o: each stand-in alone doubles
      {"peña", 0, 5, 3},         // the accent is no variation
      {"pena", 0, 4, 3},         // typed without it
      {"PEÑA", 0, 5, 3 * 2},     // capital Ñ counts as a capital
      {"xxcasa99", 2, 6, 4},     // inside a password
  };
  for (const MatchCase& c : cases) {
    const std::vector<WordMatch> found = FindSpanishWords(c.password, dictionary);
    bool seen = false;
    for (const WordMatch& m : found) {
      if (m.begin != c.begin || m.end != c.end) continue;
      seen = true;
      EXPECT_NEAR(m.bits, std::log2(c.guesses), 1e-9) << c.password;
    }
    EXPECT_TRUE(seen) << c.password;
  }
  // Words shorter than three letters are not reported.
  EXPECT_TRUE(FindSpanishWords("xx", dictionary).empty());
  EXPECT_TRUE(FindSpanishWords("", dictionary).empty());
  EXPECT_TRUE(FindSpanishWords("ca sa", dictionary).empty());
}

TEST(SpanishMatches, OverlappingWordsAreAllFound) {
  const SpanishDictionary dictionary({{"sol\nsolar\nlar\n", true}});
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  for (const WordMatch& m : FindSpanishWords("solar", dictionary))
    spans.emplace_back(m.begin, m.end);
  std::sort(spans.begin(), spans.end());
  EXPECT_EQ(spans, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 3}, {0, 5}, {2, 5}}));
}

TEST(GuessSplit, CheapestReadingWithASpanishWord) {
  const double digit = std::log2(10.0);
  const double year = std::log2(150.0);
  // Lower case and digits: 36 characters to guess each byte from.
  const double brute = std::log2(36.0);
  struct Case {
    const char* password;
    std::vector<GuessPart> parts;
    double bits;
  };
  const Case cases[] = {
      {"casa", {{0, 4, 10, true}}, 10},
      {"casa12", {{0, 4, 10, true}}, 10 + 2 * digit + kLastPartBits},
      {"casa1990", {{0, 4, 10, true}}, 10 + year + kLastPartBits},
      {"12casa", {{2, 6, 10, true}}, 2 * digit + 10 + kLastPartBits},
      {"1casa2", {{1, 5, 10, true}}, digit + 10 + kMiddlePartBits + digit + kLastPartBits},
      // A cheaper given part is taken where it fits.
      {"casa1234", {{0, 4, 10, true}, {4, 8, 1.5, false}}, 10 + 1.5 + kLastPartBits},
      // Brute force for what nothing else reads: "xq" after the word.
      {"casaxq", {{0, 4, 10, true}}, 10 + 2 * std::log2(26.0) + kLastPartBits},
      {"casax9",
       {{0, 4, 10, true}},
       10 + std::min(2 * brute, brute + kMiddlePartBits + digit) + kLastPartBits},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(CheapestSpanishReading(c.password, c.parts), c.bits, 1e-9) << c.password;
  }
  EXPECT_EQ(CheapestSpanishReading("casa", {{0, 4, 1, false}}),
            std::numeric_limits<double>::infinity());
  EXPECT_EQ(CheapestSpanishReading("casa", {}), std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace pivra
