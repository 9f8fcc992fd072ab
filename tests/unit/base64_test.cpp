#include "common/base64.h"

#include <gtest/gtest.h>

namespace pivra {
namespace {

struct Case {
  std::string_view bytes;
  std::string_view text;
};

// RFC 4648 section 10, plus the two characters past "9".
constexpr Case kKnown[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
    {"\xfb\xff", "+/8="},
};

TEST(Base64, EncodesAndDecodesKnownAnswers) {
  for (const Case& c : kKnown) {
    EXPECT_EQ(Base64Encode(c.bytes), c.text) << c.text;
    EXPECT_EQ(Base64Decode(c.text), c.bytes) << c.text;
  }
}

TEST(Base64, ReadingSkipsStrangersAndStopsAtFirstPad) {
  const Case cases[] = {
      {"foobar", " Zm9v\r\n\tYmFy \n"},     // blanks and line breaks
      {"foobar", "Zm9v!YmFy*"},             // punctuation outside the alphabet
      {"foo", "\xc3\xb1Zm9v\xe2\x82\xac"},  // non-ASCII bytes
      {"foo", "-_Zm9v"},                    // the URL-safe letters are not ours
      {"fo", "Zm8=Zm9v"},                   // data after the first "=" is ignored
      {"", "=Zm9v"},
      {"f", "Zg"},  // missing padding
      {"fo", "Zm9"},
      {"", "Z"},  // too few bits for a byte
      {"", "!!! ***"},
  };
  for (const Case& c : cases) EXPECT_EQ(Base64Decode(c.text), c.bytes) << c.text;
}

TEST(Base64, EveryByteValueSurvivesTheRoundTrip) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  for (std::size_t len : {253u, 254u, 255u, 256u}) {
    const std::string bytes = all.substr(0, len);
    const std::string text = Base64Encode(bytes);
    EXPECT_EQ(text.size() % 4, 0u);
    EXPECT_EQ(Base64Decode(text), bytes);
  }
}

}  // namespace
}  // namespace pivra
