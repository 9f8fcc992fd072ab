#include "common/spanish_collation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "common/grouped_count.h"

namespace pivra {
namespace {

bool KeyLess(const SecretBytes& a, const SecretBytes& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

// A Spanish dictionary's order (the alphabet of 1994 on: "ch" and "ll" are
// two letters each, ñ is its own letter after n), accents and case aside.
TEST(SpanishCollation, KeysSortAsADictionary) {
  const std::vector<std::string> dictionary = {
      "",      "1",     "ábaco", "Abeja", "árbol", "cana",  "canoa", "caña",
      "cañón", "cerro", "chico", "cima",  "llave", "lobo",  "luz",   "nube",
      "nudo",  "nzzz",  "ñandú", "Ñu",    "ocaso", "Óscar", "oso",   "zapato"};
  const SpanishCollator collator;
  std::vector<std::string> shuffled = dictionary;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  std::sort(shuffled.begin(), shuffled.end(), [&](const std::string& a, const std::string& b) {
    return KeyLess(collator.Key(a), collator.Key(b));
  });
  EXPECT_EQ(shuffled, dictionary);
  for (std::size_t i = 1; i < dictionary.size(); ++i) {
    EXPECT_LT(collator.Compare(dictionary[i - 1], dictionary[i]), 0) << dictionary[i];
    EXPECT_GT(collator.Compare(dictionary[i], dictionary[i - 1]), 0) << dictionary[i];
  }
}

TEST(SpanishCollation, AccentsAndCaseMakeNoDifferenceButTheTildeDoes) {
  const SpanishCollator collator;
  const std::vector<std::pair<std::string, std::string>> alike = {{"angel", "Ángel"},
                                                                  {"angel", "ANGEL"},
                                                                  {"pinguino", "PINGÜINO"},
                                                                  {"ñu", "ÑU"},
                                                                  {"Ñandú", "ñANDU"}};
  for (const auto& [a, b] : alike) EXPECT_EQ(collator.Compare(a, b), 0) << a << " " << b;
  EXPECT_LT(collator.Compare("ano", "año"), 0);
  EXPECT_LT(collator.Compare("ANOS", "años"), 0);
}

// Bytes that are not UTF-8 count as U+FFFD, as the list shows them; only the
// first 256 bytes make a key, and no character is cut there.
TEST(SpanishCollation, BadBytesAndLongTexts) {
  const SpanishCollator collator;
  EXPECT_EQ(collator.Key("a\xff"), collator.Key("a\xEF\xBF\xBD"));
  EXPECT_EQ(collator.Compare("\xff\xfe", "\xEF\xBF\xBD\xEF\xBF\xBD"), 0);
  const std::string head(SpanishCollator::kKeyBytes - 1, 'a');
  EXPECT_LT(collator.Compare(head + "b", head + "c"), 0);  // the 256th byte counts
  EXPECT_EQ(collator.Compare(head + "bb", head + "bc"), 0);
  // "ñ" is two bytes: cut there, it goes whole, while a one-byte "o" fits.
  EXPECT_EQ(collator.Compare(head + "ñ", head), 0);
  EXPECT_LT(collator.Compare(head + "ñ", head + "o"), 0);
}

// A key's head is the start of the whole key, whatever the text: the sort
// compares heads first and whole keys only where heads tie.
TEST(SpanishCollation, AHeadIsTheStartOfTheWholeKey) {
  const SpanishCollator collator;
  const std::string long_text = std::string(300, 'x') + "ñ";
  const std::vector<std::string> texts = {"",
                                          "a",
                                          "Ñandú",
                                          "Straße",
                                          "Æsir",
                                          "chico llave",
                                          "ｆｕｌｌ",
                                          "日本語",
                                          "ไทย",
                                          "a\xff"
                                          "b",
                                          "x\xe2\x82"
                                          "y",
                                          "\xc0\xaf",
                                          "\xed\xa0\x80z",
                                          "tab\tnl\n",
                                          std::string("n\0o", 3),
                                          long_text,
                                          "www.ejemplo-largo.es/ruta?x=1"};
  for (const std::string& text : texts) {
    const SecretBytes whole = collator.Key(text);
    for (const std::size_t bytes : {1u, 2u, 7u, 16u, 64u}) {
      SecretBytes head = {0x7f};  // appended after what is there
      const bool complete = collator.AppendKeyHead(text, bytes, head);
      ASSERT_EQ(head[0], 0x7f);
      head.erase(head.begin());
      const std::size_t expected = std::min(bytes, whole.size());
      EXPECT_EQ(head, SecretBytes(whole.begin(), whole.begin() + expected)) << text << " " << bytes;
      // Told whole exactly when the key was shorter than asked for.
      EXPECT_EQ(complete, whole.size() < bytes) << text << " " << bytes;
    }
    EXPECT_EQ(std::count(whole.begin(), whole.end(), 0), 0) << text;
  }
}

TEST(GroupedCount, ThousandsApartFromFiveDigitsOn) {
  const std::vector<std::pair<std::uint64_t, std::string>> cases = {
      {0, "0"},
      {7, "7"},
      {999, "999"},
      {1000, "1000"},
      {9999, "9999"},
      {10000, "10.000"},
      {100000, "100.000"},
      {999999, "999.999"},
      {1000000, "1.000.000"},
      {1234567, "1.234.567"},
      {18446744073709551615u, "18.446.744.073.709.551.615"},
  };
  for (const auto& [count, text] : cases) EXPECT_EQ(GroupedCount(count), text);
}

}  // namespace
}  // namespace pivra
