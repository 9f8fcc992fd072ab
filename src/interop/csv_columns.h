// The CSV exports of other programs: a header row naming the columns, then
// one row per item, each as wide as the header. Columns are found by name.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interop/csv_reader.h"

namespace pivra::interop {

// Every row of `text` (a byte order mark at the start skipped). Throws
// ImportError when there is not even a header.
std::vector<CsvRow> ReadCsvTable(std::string_view text);

class CsvColumns {
 public:
  explicit CsvColumns(const CsvRow& header);

  bool Has(std::string_view name) const { return Index(name).has_value(); }
  // Throws ImportError naming the first of `names` the header lacks.
  void Require(std::initializer_list<std::string_view> names) const;
  // Those of `names` that the header lacks.
  std::vector<std::string> Missing(std::initializer_list<std::string_view> names) const;
  // Throws ImportError when `row` is not as wide as the header.
  void CheckWidth(const CsvRow& row) const;
  // The cell of `row` (CheckWidth passed) under `name`; empty when no column has that name.
  const std::string& Cell(const CsvRow& row, std::string_view name) const;

 private:
  std::optional<std::size_t> Index(std::string_view name) const;

  std::vector<std::string> names_;
  std::size_t header_line_ = 1;
};

// A CSV export read whole: the columns its header names and the rows below.
class CsvTable {
 public:
  // Throws ImportError as ReadCsvTable does, or naming the first of
  // `required` that the header lacks.
  CsvTable(std::string_view text, std::initializer_list<std::string_view> required);

  const CsvColumns& columns() const { return columns_; }
  // How many rows stand below the header.
  std::size_t row_count() const { return rows_.size() - 1; }

  // Calls `each(row)` for every row below the header, in order, each checked
  // first with CheckWidth: an import stops at the first row of another width.
  template <class Each>
  void ForEachRow(const Each& each) const {
    for (std::size_t r = 1; r < rows_.size(); ++r) {
      columns_.CheckWidth(rows_[r]);
      each(rows_[r]);
    }
  }

 private:
  std::vector<CsvRow> rows_;
  CsvColumns columns_;
};

}  // namespace pivra::interop
