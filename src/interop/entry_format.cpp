/*
 * Keeps one table row per format with its command-line name, Spanish label and read and write
 * flags. Every lookup scans kFormats in order. That order is also the order AllFormats returns.
 */
#include "interop/entry_format.h"

#include <array>

namespace pivra::interop {
namespace {

struct FormatRow {
  Format format;
  std::string_view name;
  std::string_view label;
  bool read;
  bool write;
};

constexpr std::array<FormatRow, 8> kFormats{{
    {Format::kJsonLines, "jsonl", "JSON Lines de Pivra", true, true},
    {Format::kKeePassXml, "keepass-xml", "KeePass 2 XML", true, true},
    {Format::kCsv, "csv", "CSV simple (hoja de cálculo)", false, true},
    {Format::kKeePassXcCsv, "keepassxc-csv", "CSV de KeePassXC", true, false},
    {Format::kFirefoxCsv, "firefox-csv", "CSV de Firefox", true, false},
    {Format::kChromeCsv, "chrome-csv", "CSV de Chrome, Chromium o Edge", true, false},
    {Format::kBitwardenCsv, "bitwarden-csv", "CSV de Bitwarden (sin cifrar)", true, false},
    {Format::kBitwardenJson, "bitwarden-json", "JSON de Bitwarden (sin cifrar)", true, false},
}};

// Built at compile time from the table, so a format added to kFormats shows up in AllFormats at
// the same position.
constexpr std::array<Format, kFormats.size()> kOrder = [] {
  std::array<Format, kFormats.size()> order{};
  for (std::size_t k = 0; k < kFormats.size(); ++k) order[k] = kFormats[k].format;
  return order;
}();

// A linear search over the eight rows. A value with no row falls back to the first row, JSON
// Lines.
const FormatRow& RowOf(Format format) {
  for (const FormatRow& row : kFormats) {
    if (row.format == format) return row;
  }
  return kFormats[0];  // unreachable: every enumerator has a row
}

}  // namespace

std::span<const Format> AllFormats() {
  return kOrder;
}

// The match is exact and case-sensitive: "JSONL" gives nullopt.
std::optional<Format> FormatNamed(std::string_view name) {
  for (const FormatRow& row : kFormats) {
    if (row.name == name) return row.format;
  }
  return std::nullopt;
}

std::string_view FormatName(Format format) {
  return RowOf(format).name;
}

std::string_view FormatLabel(Format format) {
  return RowOf(format).label;
}

bool CanRead(Format format) {
  return RowOf(format).read;
}

bool CanWrite(Format format) {
  return RowOf(format).write;
}

}  // namespace pivra::interop
