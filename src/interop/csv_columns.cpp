/*
 * Reads a CSV export whole and finds its columns by header name. CsvTable reads the rows, hands
 * the first one to CsvColumns and checks the required names before any row is used.
 */
#include "interop/csv_columns.h"

#include "interop/import_error.h"

namespace pivra::interop {

std::vector<CsvRow> ReadCsvTable(std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  std::vector<CsvRow> rows = ReadCsv(text);
  // Only an input with no rows at all fails here; a lone header makes a table of zero rows.
  if (rows.empty()) throw ImportError(1, "el archivo está vacío: falta la cabecera");
  return rows;
}

CsvColumns::CsvColumns(const CsvRow& header)
    : names_(header.cells.begin(), header.cells.end()), header_line_(header.line) {}

std::optional<std::size_t> CsvColumns::Index(std::string_view name) const {
  for (std::size_t k = 0; k < names_.size(); ++k) {
    // When the header repeats a name, the first column with it wins.
    if (names_[k] == name) return k;
  }
  return std::nullopt;
}

void CsvColumns::Require(std::initializer_list<std::string_view> names) const {
  for (std::string_view name : names) {
    if (!Has(name)) {
      throw ImportError(header_line_,
                        "falta la columna \"" + std::string(name) + "\" en la cabecera");
    }
  }
}

std::vector<std::string> CsvColumns::Missing(std::initializer_list<std::string_view> names) const {
  std::vector<std::string> out;
  for (std::string_view name : names) {
    if (!Has(name)) out.emplace_back(name);
  }
  return out;
}

void CsvColumns::CheckWidth(const CsvRow& row) const {
  if (row.cells.size() != names_.size()) {
    throw ImportError(row.line, "la fila tiene " + std::to_string(row.cells.size()) +
                                    " columnas y la cabecera " + std::to_string(names_.size()));
  }
}

const std::string& CsvColumns::Cell(const CsvRow& row, std::string_view name) const {
  // The empty string is static, so the returned reference stays valid after the call when no
  // column matches.
  static const std::string kNone;
  const std::optional<std::size_t> k = Index(name);
  // Indexing relies on CheckWidth having passed for this row.
  return k ? row.cells[*k] : kNone;
}

CsvTable::CsvTable(std::string_view text, std::initializer_list<std::string_view> required)
    : rows_(ReadCsvTable(text)), columns_(rows_[0]) {
  columns_.Require(required);
}

}  // namespace pivra::interop
