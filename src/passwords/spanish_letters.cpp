#include "passwords/spanish_letters.h"

#include "common/utf8.h"

namespace pivra {
namespace {

// U+00C0 to U+00DF and U+00E0 to U+00FF: the letter each folds to ('_' for
// Æ, Ð, ×, Þ, ß, ÷, which have none).
constexpr std::string_view kLatin1Upper = "aaaaaa_ceeeeiiii_nooooo_ouuuuy__";
constexpr std::string_view kLatin1Lower = "aaaaaa_ceeeeiiii_nooooo_ouuuuy_y";

}  // namespace

FoldedLetter FoldLetterAt(std::string_view text, std::size_t pos) {
  FoldedLetter out;
  const char c = text[pos];
  if (c >= 'a' && c <= 'z') {
    out.letter = c;
  } else if (c >= 'A' && c <= 'Z') {
    out.letter = static_cast<char>(c - 'A' + 'a');
    out.upper = true;
  } else if (static_cast<unsigned char>(c) >= 0x80) {
    char32_t code_point = 0;
    const std::size_t size = Utf8CharAt(text, pos, code_point);
    if (size == 0) return out;  // a stray byte: no letter, one byte
    out.size = static_cast<std::uint8_t>(size);
    if (code_point >= 0xC0 && code_point <= 0xFF) {
      const bool upper = code_point < 0xE0;
      const char letter = (upper ? kLatin1Upper : kLatin1Lower)[code_point & 0x1F];
      if (letter != '_') {
        out.letter = letter;
        out.upper = upper;
      }
    }
  }
  return out;
}

std::string FoldWord(std::string_view word) {
  std::string out;
  out.reserve(word.size());
  for (std::size_t pos = 0; pos < word.size();) {
    const FoldedLetter folded = FoldLetterAt(word, pos);
    if (folded.letter != 0) {
      out.push_back(folded.letter);
    } else if (word[pos] != ' ' && word[pos] != '-') {
      return {};
    }
    pos += folded.size;
  }
  return out;
}

}  // namespace pivra
