/*
 * Reads Bitwarden's CSV export row by row: login rows become entries through EntryFromLogin, and
 * rows of any other type only raise a count. Optional columns that are absent read as empty cells,
 * and a row of the wrong width stops the import.
 */
#include "interop/bitwarden.h"

#include "interop/csv_columns.h"
#include "interop/foreign_login.h"

namespace pivra::interop {
namespace {

// Several addresses of one login share the cell, separated by commas; a cell
// whose pieces are not all addresses is one address that holds a comma.
std::vector<std::string> AddressesOf(const std::string& cell) {
  std::vector<std::string> pieces;
  std::string_view rest = cell;
  while (true) {
    const std::size_t comma = rest.find(',');
    pieces.emplace_back(rest.substr(0, comma));
    if (pieces.back().find("://") == std::string::npos) return {cell};
    if (comma == std::string_view::npos) return pieces;
    rest.remove_prefix(comma + 1);
  }
}

void CountOtherItem(std::string_view type, ImportedEntries& out) {
  if (type == "note") {
    ++out.counts.other_items.notes;
  } else if (type == "card") {
    ++out.counts.other_items.cards;
  } else if (type == "identity") {
    ++out.counts.other_items.identities;
  } else {
    // Any other type text, an empty one included, counts as unknown.
    ++out.counts.other_items.unknown;
  }
}

}  // namespace

ImportedEntries ParseBitwardenCsv(std::string_view text, const std::string& today) {
  const CsvTable table(text, {"type", "name", "login_password"});
  const CsvColumns& columns = table.columns();
  ImportedEntries out;
  out.format = Format::kBitwardenCsv;
  out.entries.reserve(table.row_count());
  table.ForEachRow([&](const CsvRow& row) {
    const std::string& type = columns.Cell(row, "type");
    // Returning from the lambda skips just this row.
    if (type != "login") {
      CountOtherItem(type, out);
      return;
    }
    ForeignLogin login;
    login.name = columns.Cell(row, "name");
    if (const std::string& uri = columns.Cell(row, "login_uri"); !uri.empty()) {
      login.addresses = AddressesOf(uri);
    }
    login.username = columns.Cell(row, "login_username");
    login.password = columns.Cell(row, "login_password");
    login.notes = columns.Cell(row, "notes");
    // Already "name: value" lines, one per custom field.
    if (const std::string& fields = columns.Cell(row, "fields"); !fields.empty()) {
      // The cell goes in whole, as one field without a name.
      login.fields.emplace_back("", fields);
    }
    login.group = columns.Cell(row, "folder");
    // An organization's export has no folder column, so Cell gives an empty text and collections
    // is used.
    if (login.group.empty()) login.group = columns.Cell(row, "collections");
    out.counts.totp += !columns.Cell(row, "login_totp").empty();
    // Only the exact text "1" marks a favorite or a reprompt.
    if (columns.Cell(row, "favorite") == "1") ++out.counts.dropped_fields["favorite"];
    if (columns.Cell(row, "reprompt") == "1") ++out.counts.dropped_fields["reprompt"];
    out.entries.push_back(EntryFromLogin(login, today));
  });
  return out;
}

}  // namespace pivra::interop
