/*
 * Escapes text for a terminal one UTF-8 character at a time. A byte with a short C escape gets
 * that escape, and a malformed byte or a control character gets one octal escape per byte.
 * Anything else is copied whole.
 */
#include "cli/terminal_text.h"

#include "common/utf8.h"

namespace pivra::cli {
namespace {

// Three octal digits, top two bits first: byte 0x1B becomes \033.
void AppendOctal(std::string& out, unsigned char byte) {
  out += '\\';
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

// The C escape of a one-byte character, or nullptr when it has none.
const char* ShortEscape(char c) {
  switch (c) {
    case '\a':
      return "\\a";
    case '\b':
      return "\\b";
    case '\f':
      return "\\f";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    case '\v':
      return "\\v";
    case '\\':
      return "\\\\";
    case ' ':
      return "\\ ";
    default:
      return nullptr;
  }
}

bool IsControl(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

}  // namespace

std::string EscapeForTerminal(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t cp = 0;
    std::size_t length = Utf8CharAt(text, pos, cp);
    if (length == 1 && ShortEscape(text[pos]) != nullptr) {
      out += ShortEscape(text[pos]);
    } else if (length == 0 || IsControl(cp)) {
      // A malformed byte advances by one, so the next byte is tried afresh. A multi-byte control
      // character such as U+0085 escapes each of its bytes: \302\205.
      length = length == 0 ? 1 : length;
      for (std::size_t k = 0; k < length; ++k) {
        AppendOctal(out, static_cast<unsigned char>(text[pos + k]));
      }
    } else {
      out.append(text, pos, length);
    }
    pos += length;
  }
  return out;
}

}  // namespace pivra::cli
