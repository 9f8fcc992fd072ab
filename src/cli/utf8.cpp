/*
 * Checks UTF-8 by decoding each sequence. The lead byte fixes how many continuation bytes follow
 * and the smallest value that length may carry, so overlong forms, surrogates and values above
 * U+10FFFF fail.
 */
#include "cli/utf8.h"

namespace pivra::cli {

bool IsValidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    unsigned c = *p++;
    if (c < 0x80) continue;
    int extra;
    unsigned min;
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3, min = 0x10000;
    } else {
      return false;
    }
    if (end - p < extra) return false;
    // Keeps the lead's payload bits: for 0xE2, 0x3F >> 2 is 0x0F, giving 2.
    unsigned cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
      unsigned cc = *p++;
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  }
  return true;
}

}  // namespace pivra::cli
