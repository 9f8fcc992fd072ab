#include "accounts/email_list.h"

#include <cerrno>

#include "common/file_io.h"

namespace pivra {

std::vector<std::string> ParseEmailList(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    lines.emplace_back(bytes.substr(start, i - start));
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < bytes.size()) lines.emplace_back(bytes.substr(start));
  return lines;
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
