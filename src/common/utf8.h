// UTF-8 validity, to decide how a text is written to JSON or shown on a terminal.
#pragma once

#include <cstddef>
#include <string_view>

namespace pivra {

// True for well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

// The length of the well-formed UTF-8 character at `pos` (its code point in
// `code_point`), or 0 when the bytes there are not one.
std::size_t Utf8CharAt(std::string_view text, std::size_t pos, char32_t& code_point);

}  // namespace pivra
