/*
 * Reads KeePassXC's CSV export into Pivra entries. The header row is matched to the known columns
 * by exact name, and each later row must have as many cells as the header. Rows in the recycle bin
 * are only counted; every other row becomes a KeePassEntry that FromKeePass converts. Faults in a
 * row are raised as ImportError with that row's line.
 */
#include "interop/keepass_csv.h"

#include <array>
#include <optional>

#include "interop/csv_reader.h"
#include "interop/entry_json.h"
#include "interop/import_error.h"
#include "interop/keepass_time.h"

namespace pivra::interop {
namespace {

// The columns read, and the KeePass field each one carries.
enum Column { kGroup, kTitle, kUsername, kPassword, kUrl, kNotes, kTotp, kCreated, kColumnCount };
constexpr std::array<const char*, kColumnCount> kColumnNames = {
    "Group", "Title", "Username", "Password", "URL", "Notes", "TOTP", "Created"};
// Group and Created have no KeePass field: the group goes into the entry's path and Created into
// its creation time.
constexpr std::array<const char*, kColumnCount> kFieldKeys = {
    nullptr, "Title", "UserName", "Password", "URL", "Notes", "otp", nullptr};

using ColumnIndex = std::array<std::optional<std::size_t>, kColumnCount>;

ColumnIndex FindColumns(const CsvRow& header) {
  ColumnIndex index;
  for (std::size_t k = 0; k < header.cells.size(); ++k) {
    std::string_view name = header.cells[k];
    for (int c = 0; c < kColumnCount; ++c) {
      // The first column with a given name wins, and names are compared exactly. Columns such as
      // Icon or Last Modified are ignored.
      if (name == kColumnNames[c] && !index[c]) index[c] = k;
    }
  }
  for (Column required : {kTitle, kUsername, kPassword}) {
    if (!index[required]) {
      throw ImportError(header.line, std::string("falta la columna \"") + kColumnNames[required] +
                                         "\" en la cabecera");
    }
  }
  return index;
}

// KeePassXC writes the recycle bin as "<root>/Recycle Bin".
bool InRecycleBin(std::string_view group) {
  std::size_t slash = group.find('/');
  if (slash == std::string_view::npos) return false;
  std::string_view below_root = group.substr(slash + 1);
  constexpr std::string_view kBin = "Recycle Bin";
  // "Root/Recycle Bin" and "Root/Recycle Bin/Old" are in the bin. "Root/Recycle Binary" and a bare
  // "Recycle Bin" with no slash are not.
  return below_root == kBin || below_root.starts_with(std::string(kBin) + "/");
}

// KeePassXC writes the path from the root group, whose name is the
// database's: the part below it is the entry's group.
std::string GroupBelowRoot(std::string_view path) {
  const std::size_t slash = path.find('/');
  // "Root/Mail/Work" gives "Mail/Work", and an entry right in the root, "Root", gets no group.
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(slash + 1));
}

KeePassEntry EntryOf(const CsvRow& row, const ColumnIndex& index) {
  KeePassEntry entry;
  if (index[kGroup]) entry.group = GroupBelowRoot(row.cells[*index[kGroup]]);
  for (int c = 0; c < kColumnCount; ++c) {
    if (!index[c] || kFieldKeys[c] == nullptr) continue;
    const std::string& cell = row.cells[*index[c]];
    // An empty TOTP cell is no TOTP; the other fields are kept even when empty.
    if (c == kTotp && cell.empty()) continue;
    // Only the password cell is marked protected.
    entry.strings.emplace_back(kFieldKeys[c], cell, c == kPassword);
  }
  if (index[kCreated] && !row.cells[*index[kCreated]].empty()) {
    const std::string& text = row.cells[*index[kCreated]];
    entry.created = ParseKeePassTime(text);
    if (!entry.created) throw ImportError(row.line, "fecha \"Created\" ilegible: \"" + text + "\"");
  }
  return entry;
}

}  // namespace

ImportedEntries ParseKeePassXcCsv(std::string_view text, const std::string& today) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  std::vector<CsvRow> rows = ReadCsv(text);
  if (rows.empty()) throw ImportError(1, "el archivo está vacío: falta la cabecera");
  const ColumnIndex index = FindColumns(rows[0]);
  ImportedEntries out;
  out.format = Format::kKeePassXcCsv;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const CsvRow& row = rows[r];
    // A row shorter or longer than the header is refused rather than read against the wrong
    // columns.
    if (row.cells.size() != rows[0].cells.size()) {
      throw ImportError(row.line, "la fila tiene " + std::to_string(row.cells.size()) +
                                      " columnas y la cabecera " +
                                      std::to_string(rows[0].cells.size()));
    }
    // Recycled rows are counted before EntryOf runs, so an unreadable date in one of them is not a
    // fault.
    if (index[kGroup] && InRecycleBin(row.cells[*index[kGroup]])) {
      ++out.counts.recycled;
      continue;
    }
    try {
      out.entries.push_back(FromKeePass(EntryOf(row, index), today, out.counts));
    } catch (const BadEntry& e) {
      // BadEntry from the conversion carries no place, so it is rethrown with the row's line.
      throw ImportError(row.line, e.what());
    }
  }
  return out;
}

}  // namespace pivra::interop
