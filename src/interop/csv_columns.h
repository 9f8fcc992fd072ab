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

}  // namespace pivra::interop
