// Texts of the vault as GTK may draw them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pivra::ui {

// The text itself when it is valid UTF-8 (the usual case); otherwise a copy
// with the bad bytes replaced, since GTK only draws UTF-8. The vault keeps
// the bytes as they are.
std::string ShownText(std::string_view text);

// The start of `text`, at most `max_bytes` long, cut before a character
// rather than inside one.
std::string_view LeadingText(std::string_view text, std::size_t max_bytes);

}  // namespace pivra::ui
