/*
 * Decodes UTF-8 one character at a time, checking the lead byte, each continuation byte and the
 * final range; IsValidUtf8 walks a text with it and stops at the first failure.
 */
#include "common/utf8.h"

namespace pivra {

std::size_t Utf8CharAt(std::string_view text, std::size_t pos, char32_t& code_point) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + pos;
  const std::size_t left = text.size() - pos;
  const unsigned c = *p;
  if (c < 0x80) {
    code_point = c;
    return 1;
  }
  std::size_t extra;
  char32_t min;
  if (c >= 0xC2 && c <= 0xDF) {
    extra = 1, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    extra = 2, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    extra = 3, min = 0x10000;
  } else {
    return 0;
  }
  if (left <= extra) return 0;
  // Keeps the lead byte's payload bits (0x1F, 0x0F or 0x07): C3 A9 gives 0x03, then (0x03 << 6) |
  // 0x29 = 0xE9.
  char32_t cp = c & (0x3Fu >> extra);
  for (std::size_t k = 1; k <= extra; ++k) {
    const unsigned cc = p[k];
    if ((cc & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (cc & 0x3F);
  }
  // Overlong forms fail on `min`: E0 80 80 decodes to 0, which is below 0x800.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  code_point = cp;
  return extra + 1;
}

bool IsValidUtf8(std::string_view text) {
  char32_t ignored;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = Utf8CharAt(text, pos, ignored);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

}  // namespace pivra
