// Letters as the Spanish word matcher compares them: case and accents folded
// away and ñ read as n, so that "ESPAÑA", "España" and "espana" are one word
// (someone typing without accents still types a word of the lists).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pivra {

struct FoldedLetter {
  char letter = 0;        // 'a' to 'z'; 0 when the character is no letter
  std::uint8_t size = 1;  // its bytes in UTF-8, at least 1
  bool upper = false;     // written as a capital
};

// The character of UTF-8 `text` starting at byte `pos` (< text.size()):
// ASCII letters and the Latin-1 letters (á, é, í, ó, ú, ü, ñ, ç, à, ...).
FoldedLetter FoldLetterAt(std::string_view text, std::size_t pos);

// `word` folded letter by letter, its spaces and hyphens left out ("José
// Luis" gives "joseluis"); empty when it holds anything else.
std::string FoldWord(std::string_view word);

}  // namespace pivra
