/*
 * Reads a KeePass export into secret pages and parses it as XML or KeePassXC CSV with today's
 * date. A read or parse fault becomes one runtime_error that names the file, and also the line
 * when the parser gives one.
 */
#include "cli/keepass_import.h"

#include <stdexcept>

#include "cli/import_error.h"
#include "cli/keepass_csv.h"
#include "cli/keepass_xml.h"
#include "common/date_text.h"
#include "common/file_io.h"
#include "common/secret.h"

namespace pivra::cli {

ImportedEntries ReadKeePassFile(const std::string& path, const std::string& format) {
  SecretPages content;  // the file holds every password in the clear
  try {
    std::size_t size = fileio::ReadFileInto(path, [&content](std::size_t n) {
      content.resize(n);
      return content.data();
    });
    content.resize(size);
  } catch (const fileio::FileError& e) {
    throw std::runtime_error(path + ": " + e.what());
  }
  const std::string today = TodayText();
  try {
    // Every format other than "keepass-xml" goes to the CSV parser.
    if (format == "keepass-xml") return ParseKeePassXml(content.bytes(), today);
    return ParseKeePassXcCsv(
        std::string_view(reinterpret_cast<const char*>(content.data()), content.size()), today);
  } catch (const ImportError& e) {
    // A line of 0 adds no ":LINE" part.
    std::string where = e.line() > 0 ? ":" + std::to_string(e.line()) : std::string();
    throw std::runtime_error(path + where + ": " + e.what());
  }
}

}  // namespace pivra::cli
