/*
 * Guesses a file's format from its first bytes, after any byte order mark and blanks. A "{" means
 * JSON: Bitwarden when the first key is one of its top-level keys, JSON Lines otherwise. A "<"
 * means KeePass XML only when the root element is KeePassFile. Anything else is parsed as a CSV
 * header, and its column names pick the exporter. nullopt means nothing was recognised.
 */
#include "interop/format_detection.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "interop/csv_reader.h"
#include "interop/import_error.h"

namespace pivra::interop {
namespace {

// The first key of the JSON object that `text` starts with ("" when the
// object does not start with a plain key).
std::string_view FirstKey(std::string_view text) {
  // Searching from 1 skips the "{" that DetectFormat found. A key with a backslash escape gives
  // "", which counts as JSON Lines.
  const std::size_t open = text.find_first_not_of(" \t\r\n", 1);
  if (open == std::string_view::npos || text[open] != '"') return {};
  const std::size_t close = text.find_first_of("\"\\", open + 1);
  if (close == std::string_view::npos || text[close] != '"') return {};
  return text.substr(open + 1, close - open - 1);
}

std::optional<Format> JsonFormat(std::string_view text) {
  const std::string_view key = FirstKey(text);
  for (std::string_view bitwarden : {"encrypted", "passwordProtected", "folders", "collections",
                                     "items", "encKeyValidation_DO_NOT_EDIT"}) {
    if (key == bitwarden) return Format::kBitwardenJson;
  }
  return Format::kJsonLines;
}

// The name of the first element, past the declaration, comments and a doctype.
std::string_view RootElement(std::string_view text) {
  while (text.starts_with("<?") || text.starts_with("<!")) {
    // A comment ends only at "-->", so a ">" inside it does not stop the skip. A declaration or
    // doctype ends at its first ">".
    const std::string_view end = text.starts_with("<!--") ? "-->" : ">";
    const std::size_t stop = text.find(end);
    if (stop == std::string_view::npos) return {};
    text.remove_prefix(stop + end.size());
    const std::size_t next = text.find_first_not_of(" \t\r\n");
    if (next == std::string_view::npos) return {};
    text.remove_prefix(next);
  }
  if (!text.starts_with('<')) return {};
  text.remove_prefix(1);
  return text.substr(0, text.find_first_of(" \t\r\n/>"));
}

// The first line may be a row of data rather than a header: its cells are
// only looked at, never copied.
std::optional<Format> CsvFormat(std::string_view first_line) {
  std::vector<CsvRow> rows;
  try {
    // The first line is parsed alone, so a quote left open on it makes ReadCsv throw and gives no
    // format.
    rows = ReadCsv(first_line);
  } catch (const ImportError&) {
    return std::nullopt;
  }
  if (rows.size() != 1) return std::nullopt;
  const auto& names = rows[0].cells;
  auto has = [&names](std::initializer_list<std::string_view> wanted) {
    return std::all_of(wanted.begin(), wanted.end(), [&names](std::string_view name) {
      return std::find(names.begin(), names.end(), name) != names.end();
    });
  };
  // The order matters. A header with url, username and password is Chrome when it also has name,
  // and Firefox otherwise.
  if (has({"Group", "Title", "Username", "Password"})) return Format::kKeePassXcCsv;
  if (has({"type", "name", "login_password"})) return Format::kBitwardenCsv;
  if (has({"url", "username", "password"})) {
    if (has({"name"})) return Format::kChromeCsv;
    return Format::kFirefoxCsv;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Format> DetectFormat(std::span<const unsigned char> head) {
  std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return std::nullopt;
  text.remove_prefix(start);
  if (text.starts_with("{")) return JsonFormat(text);
  if (text.starts_with("<")) {
    if (RootElement(text) == "KeePassFile") return Format::kKeePassXml;
    return std::nullopt;
  }
  // Only the first line is taken as the header, without a CR before its line feed.
  std::string_view first_line = text.substr(0, text.find('\n'));
  if (first_line.ends_with('\r')) first_line.remove_suffix(1);
  return CsvFormat(first_line);
}

}  // namespace pivra::interop
