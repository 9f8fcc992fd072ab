// The file formats that entries move in and out through.
#pragma once

#include <optional>
#include <string_view>

namespace pivra::interop {

enum class Format {
  kJsonLines,     // one JSON object per line, every field of an entry
  kCsv,           // Title,Username,Password,URL,Notes for other managers (write only)
  kKeePassXml,    // KeePass 2 XML
  kKeePassXcCsv,  // what `keepassxc-cli export -f csv` writes (read only)
};

// The names the command line uses: "jsonl", "csv", "keepass-xml", "keepassxc-csv".
std::optional<Format> FormatNamed(std::string_view name);
std::string_view FormatName(Format format);

bool CanRead(Format format);
bool CanWrite(Format format);

}  // namespace pivra::interop
