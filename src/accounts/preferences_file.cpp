/*
 * Reads, parses and rewrites the user's preferences file as a whole, so that each caller changes
 * only its own section and the others survive. It also parses the file's bounded numbers.
 */
#include "accounts/preferences_file.h"

#include <cerrno>
#include <charconv>

#include "common/file_io.h"

namespace pivra {
namespace {

constexpr std::size_t kMostBytes = std::size_t{64} * 1024;

}  // namespace

std::optional<int> ParseNumberInRange(std::string_view text, int low, int high) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  // from_chars must use up the whole text. "12x" stops at the x, and " 12" or "+5" fail outright,
  // so all of them are refused.
  if (text.empty() || error != std::errc() || at != end) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::string ReadPreferencesBytes(const Paths& paths, const std::string& user) {
  const std::string path = paths.preferences_file(user);
  std::string bytes;
  // The callback gets the file's size and returns where to put the bytes, so throwing there
  // refuses a large file before any of it is read.
  const std::size_t read = fileio::ReadFileInto(path, [&bytes, &path](std::size_t size) {
    if (size > kMostBytes) throw fileio::FileError(EFBIG, path);
    bytes.resize(size);
    return reinterpret_cast<unsigned char*>(bytes.data());
  });
  // Keeps only as many bytes as were actually read.
  bytes.resize(read);
  return bytes;
}

IniFile PreferencesToUpdate(const Paths& paths, const std::string& user) {
  try {
    return IniFile::Parse(ReadPreferencesBytes(paths, user));
  } catch (const fileio::FileError&) {
    return IniFile();
  }
}

void WritePreferences(const Paths& paths, const std::string& user, const IniFile& ini) {
  fileio::WriteFileAtomic(paths.preferences_file(user), ini.Serialize(), 0600,
                          fileio::Permissions::kExactly);
}

}  // namespace pivra
