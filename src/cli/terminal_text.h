// Names shown on a terminal as `ls -b` shows file names, so that no name can
// move the cursor, change colours or pass for two lines.
#pragma once

#include <string>
#include <string_view>

namespace pivra::cli {

// Backslash and blank escaped ("\\", "\ "), the usual control characters as
// C escapes ("\n", "\t", ...), every other control character (C0, DEL, C1)
// and every byte that is not well-formed UTF-8 as a three-digit octal escape.
// Printable UTF-8 characters are kept as they are.
std::string EscapeForTerminal(std::string_view text);

}  // namespace pivra::cli
