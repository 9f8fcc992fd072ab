#include "interop/xml_text.h"

#include "common/utf8.h"

namespace pivra::interop {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The characters XML 1.0 allows and does not discourage: no control
// characters but tab, line feed and carriage return, no surrogates and no
// noncharacters. Readers drop the discouraged ones (KeePassXC does).
bool IsXmlChar(char32_t c) {
  if (c < 0x20) return c == 0x9 || c == 0xA || c == 0xD;
  if (c >= 0x7F && c <= 0x9F) return false;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  if (c >= 0xFDD0 && c <= 0xFDEF) return false;
  return (c & 0xFFFE) != 0xFFFE && c <= 0x10FFFF;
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

}  // namespace pivra::interop
