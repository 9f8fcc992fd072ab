#include "interop/entry_format.h"

#include <array>
#include <utility>

namespace pivra::interop {
namespace {

constexpr std::array<std::pair<Format, std::string_view>, 4> kNames{{
    {Format::kJsonLines, "jsonl"},
    {Format::kCsv, "csv"},
    {Format::kKeePassXml, "keepass-xml"},
    {Format::kKeePassXcCsv, "keepassxc-csv"},
}};

}  // namespace

std::optional<Format> FormatNamed(std::string_view name) {
  for (const auto& [format, text] : kNames) {
    if (text == name) return format;
  }
  return std::nullopt;
}

std::string_view FormatName(Format format) {
  for (const auto& [known, text] : kNames) {
    if (known == format) return text;
  }
  return {};
}

bool CanRead(Format format) {
  return format != Format::kCsv;
}

bool CanWrite(Format format) {
  return format != Format::kKeePassXcCsv;
}

}  // namespace pivra::interop
