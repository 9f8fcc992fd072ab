// Splitting a text file into lines the way the program's text files are read.
#pragma once

#include <string_view>
#include <vector>

namespace pivra {

// Lines end at CR, LF or CR LF. Text after the last line end is a line of its
// own; a line end at the very end adds no empty line. The views point into `text`.
std::vector<std::string_view> SplitLines(std::string_view text);

}  // namespace pivra
