#include "accounts/email_list.h"

#include <cerrno>

#include "common/file_io.h"
#include "common/text_lines.h"

namespace pivra {

std::vector<std::string> ParseEmailList(std::string_view bytes) {
  const std::vector<std::string_view> lines = SplitLines(bytes);
  return {lines.begin(), lines.end()};
}

std::string SerializeEmailList(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    out += line;
    out += '\n';
  }
  return out;
}

std::vector<std::string> LoadEmailList(const std::string& path) {
  try {
    return ParseEmailList(fileio::ReadFile(path));
  } catch (const fileio::FileError& e) {
    if (e.code() == ENOENT) return {};
    throw;
  }
}

void SaveEmailList(const std::string& path, const std::vector<std::string>& lines) {
  // The list is shared by every user of the installation and holds no
  // secret: a new file is readable by all, an existing one keeps its mode.
  fileio::WriteFileAtomic(path, SerializeEmailList(lines), 0644);
}

}  // namespace pivra
