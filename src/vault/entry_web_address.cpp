/*
 * Chooses the address to open for an entry: a catalogue service's address, then the first "URL: "
 * line of its comments, then the service text itself.
 */
#include "vault/entry_web_address.h"

#include <optional>
#include <string_view>

#include "common/text_lines.h"

namespace pivra {
namespace {

std::optional<std::string_view> UrlLineOf(std::string_view comments) {
  constexpr std::string_view kLabel = "URL: ";
  std::optional<std::string_view> found;
  ForEachLine(comments, [&found, kLabel](std::string_view line) {
    // Only the first line that starts exactly with the label counts; a label followed by nothing
    // but spaces or tabs is skipped, so a later label line can still match.
    if (found || !line.starts_with(kLabel)) return;
    line.remove_prefix(kLabel.size());
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) return;
    line.remove_prefix(first);
    // Some non-blank character exists here, so find_last_not_of cannot return npos. For example, "
    // abc \t" after the label becomes "abc".
    line.remove_suffix(line.size() - line.find_last_not_of(" \t") - 1);
    found = line;
  });
  return found;
}

}  // namespace

std::string EntryWebAddress(const TData& entry) {
  if (const TWebService* row = FindWebService(entry.servicio)) {
    // "Wifi" has no address: its text is opened, as it always was.
    return std::string(row->address.empty() ? std::string_view(entry.servicio) : row->address);
  }
  // The view points into entry.comentarios, so it is copied into a string before returning.
  if (std::optional<std::string_view> url = UrlLineOf(entry.comentarios)) return std::string(*url);
  return entry.servicio;
}

void OpenEntryWeb(const TData& entry, AddressOpener& opener) {
  opener.Open(EntryWebAddress(entry));
}

}  // namespace pivra
