// The file formats that entries move in and out through.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace pivra::interop {

enum class Format {
  kJsonLines,  // one JSON object per line, every field of an entry
  kCsv,        // Title,Username,Password,URL,Notes for spreadsheets and other managers (write only)
  kKeePassXml,     // KeePass 2 XML
  kKeePassXcCsv,   // what `keepassxc-cli export -f csv` writes (read only)
  kFirefoxCsv,     // Firefox's saved logins (read only)
  kChromeCsv,      // Chromium, Chrome and Edge passwords (read only)
  kBitwardenCsv,   // Bitwarden's unencrypted CSV export (read only)
  kBitwardenJson,  // Bitwarden's unencrypted JSON export (read only)
};

// Every format, in the order a window lists them.
std::span<const Format> AllFormats();

// The names the command line uses: "jsonl", "csv", "keepass-xml",
// "keepassxc-csv", "firefox-csv", "chrome-csv", "bitwarden-csv", "bitwarden-json".
std::optional<Format> FormatNamed(std::string_view name);
std::string_view FormatName(Format format);
// What a window shows for the format, in Spanish ("CSV de Firefox").
std::string_view FormatLabel(Format format);

bool CanRead(Format format);
bool CanWrite(Format format);

}  // namespace pivra::interop
