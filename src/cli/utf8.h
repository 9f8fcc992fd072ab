// UTF-8 validity, to decide how a text is written to JSON.
#pragma once

#include <string_view>

namespace pivra::cli {

// True for well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

}  // namespace pivra::cli
