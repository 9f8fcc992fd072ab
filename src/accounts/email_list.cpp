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
  // The list is shared by all users of the installation: readable by the
  // owner only, like every other file the program writes.
  fileio::WriteFileAtomic(path, SerializeEmailList(lines), 0600);
}

}  // namespace pivra
