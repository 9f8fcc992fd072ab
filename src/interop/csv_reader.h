// RFC 4180 text (comma-separated, double quotes, embedded line ends) read
// with libcsv, rows kept with the line where each one starts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/secret.h"

namespace pivra::interop {

struct CsvRow {
  CsvRow() = default;
  CsvRow(CsvRow&&) noexcept = default;
  CsvRow& operator=(CsvRow&&) noexcept = default;
  ~CsvRow();  // wipes the cells: they hold passwords

  std::size_t line = 0;  // counting from 1
  // Wiped storage: a vector that grows leaves the short texts it moved behind.
  std::vector<std::string, WipingAllocator<std::string>> cells;
};

// Every row of `text`; blank lines are skipped. Cells are kept exactly as
// written (no trimming), quotes removed. A quote inside an unquoted cell,
// text after a closing quote, or a quote left open at the end throws
// ImportError with the line.
std::vector<CsvRow> ReadCsv(std::string_view text);

}  // namespace pivra::interop
