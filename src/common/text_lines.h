// Splitting a text file into lines the way the program's text files are read.
#pragma once

#include <string_view>
#include <vector>

namespace pivra {

// Calls `visit(line)` for each line of `text`, in order, without holding them
// all at once. Lines end at CR, LF or CR LF. Text after the last line end is a
// line of its own; a line end at the very end adds no empty line. The views
// point into `text`.
template <class Visit>
void ForEachLine(std::string_view text, Visit&& visit) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    visit(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) visit(text.substr(start));
}

// Every line of `text` at once, as ForEachLine gives them.
std::vector<std::string_view> SplitLines(std::string_view text);

}  // namespace pivra
