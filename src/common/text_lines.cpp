/*
 * Gathers ForEachLine's lines into one vector; the views still point into `text`.
 */
#include "common/text_lines.h"

namespace pivra {

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  ForEachLine(text, [&lines](std::string_view line) { lines.push_back(line); });
  return lines;
}

}  // namespace pivra
