#include "cli/xml_text.h"

#include "cli/utf8.h"

namespace pivra::cli {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// XML 1.0 Char: tab, line feed, carriage return, U+0020 to U+D7FF,
// U+E000 to U+FFFD and U+10000 to U+10FFFF.
bool IsXmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Length of the well-formed UTF-8 sequence at the start of `text` and its
// character, or length 0 when the bytes there are not one.
std::size_t NextChar(std::string_view text, char32_t& c) {
  auto lead = static_cast<unsigned char>(text[0]);
  std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (n > text.size() || !IsValidUtf8(text.substr(0, n))) return 0;
  c = n == 1 ? lead : lead & (0x3F >> (n - 1));
  for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(text[k]) & 0x3F);
  return n;
}

}  // namespace

bool IsXmlSafe(std::string_view text) {
  while (!text.empty()) {
    char32_t c = 0;
    std::size_t n = NextChar(text, c);
    if (n == 0 || !IsXmlChar(c) || c == 0xD) return false;
    text.remove_prefix(n);
  }
  return true;
}

std::string XmlDisplayText(std::string_view text) {
  std::string out;
  out.reserve(text.size() * kReplacement.size());  // never moves: texts may be secret
  while (!text.empty()) {
    char32_t c = 0;
    std::size_t n = NextChar(text, c);
    if (n != 0 && IsXmlChar(c)) {
      out.append(text.substr(0, n));
    } else {
      out.append(kReplacement);
    }
    text.remove_prefix(n == 0 ? 1 : n);
  }
  return out;
}

}  // namespace pivra::cli
