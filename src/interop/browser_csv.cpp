/*
 * Reads Firefox and Chrome password CSV exports through CsvTable, one entry per row made by
 * EntryFromLogin, with no row skipped. Absent optional columns read as empty cells and are named
 * in a single warning before the rows. Firefox creation times are converted to seconds, and the
 * number that could not be read is reported after the rows.
 */
#include "interop/browser_csv.h"

#include <charconv>

#include "interop/csv_columns.h"
#include "interop/foreign_login.h"

namespace pivra::interop {
namespace {

// "scheme://host[:port]" of an address: what Firefox writes as formActionOrigin.
std::string_view OriginOf(std::string_view address) {
  const std::size_t scheme = address.find("://");
  if (scheme == std::string_view::npos) return address;
  return address.substr(0, address.find('/', scheme + 3));
}

// Milliseconds since 1970 as seconds; nullopt when the text is no such number.
std::optional<int64_t> SecondsOfMilliseconds(std::string_view text) {
  int64_t ms = 0;
  // from_chars must take the whole text, so trailing characters, an empty text, a '+' sign or an
  // overflow give nullopt, as does a negative value; "1500" gives 1, since the division truncates.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ms);
  if (ec != std::errc() || end != text.data() + text.size() || ms < 0) return std::nullopt;
  return ms / 1000;
}

void WarnOfMissing(const CsvColumns& columns, std::initializer_list<std::string_view> names,
                   const char* program, ImportedEntries& out) {
  std::string list;
  // Missing names are joined in the order given, as in "guid, timeCreated"; when none is missing
  // there is no warning.
  for (const std::string& name : columns.Missing(names)) list += (list.empty() ? "" : ", ") + name;
  if (list.empty()) return;
  out.warnings.push_back(std::string("faltan columnas que ") + program + " escribe (" + list +
                         "); se importa lo que hay.");
}

void WarnOfDates(int unreadable, ImportedEntries& out) {
  if (unreadable == 0) return;
  out.warnings.push_back(std::to_string(unreadable) +
                         (unreadable == 1 ? " fila tiene" : " filas tienen") +
                         " una fecha de creación ilegible; se importa con la fecha de hoy.");
}

}  // namespace

ImportedEntries ParseFirefoxCsv(std::string_view text, const std::string& today) {
  const CsvTable table(text, {"url", "username", "password"});
  const CsvColumns& columns = table.columns();
  ImportedEntries out;
  out.format = Format::kFirefoxCsv;
  WarnOfMissing(columns,
                {"httpRealm", "formActionOrigin", "guid", "timeCreated", "timeLastUsed",
                 "timePasswordChanged"},
                "Firefox", out);
  out.entries.reserve(table.row_count());
  int unreadable_dates = 0;
  table.ForEachRow([&](const CsvRow& row) {
    ForeignLogin login;
    // The url cell is pushed even when empty, so addresses[0] below always exists.
    login.addresses.push_back(columns.Cell(row, "url"));
    login.username = columns.Cell(row, "username");
    login.password = columns.Cell(row, "password");
    if (const std::string& realm = columns.Cell(row, "httpRealm"); !realm.empty()) {
      login.fields.emplace_back("httpRealm", realm);
    }
    const std::string& action = columns.Cell(row, "formActionOrigin");
    // Kept only when it differs from the url's origin by exact comparison, so a difference in case
    // alone still keeps it.
    if (!action.empty() && action != OriginOf(login.addresses[0])) {
      login.fields.emplace_back("formActionOrigin", action);
    }
    if (const std::string& created = columns.Cell(row, "timeCreated"); !created.empty()) {
      login.created = SecondsOfMilliseconds(created);
      // A nonempty time that does not parse leaves `created` empty and is counted.
      unreadable_dates += !login.created;
    }
    for (const char* dropped : {"guid", "timeLastUsed", "timePasswordChanged"}) {
      // Each nonempty cell adds one under the column's name, row by row; an absent column adds
      // nothing.
      if (!columns.Cell(row, dropped).empty()) ++out.counts.dropped_fields[dropped];
    }
    out.entries.push_back(EntryFromLogin(login, today));
  });
  WarnOfDates(unreadable_dates, out);
  return out;
}

ImportedEntries ParseChromeCsv(std::string_view text, const std::string& today) {
  const CsvTable table(text, {"url", "username", "password"});
  const CsvColumns& columns = table.columns();
  ImportedEntries out;
  out.format = Format::kChromeCsv;
  // Only name is warned of: older exports lack note, and an absent note column just leaves the
  // notes empty.
  WarnOfMissing(columns, {"name"}, "Chrome", out);
  out.entries.reserve(table.row_count());
  table.ForEachRow([&](const CsvRow& row) {
    ForeignLogin login;
    login.name = columns.Cell(row, "name");
    login.addresses.push_back(columns.Cell(row, "url"));
    login.username = columns.Cell(row, "username");
    login.password = columns.Cell(row, "password");
    login.notes = columns.Cell(row, "note");
    out.entries.push_back(EntryFromLogin(login, today));
  });
  return out;
}

}  // namespace pivra::interop
