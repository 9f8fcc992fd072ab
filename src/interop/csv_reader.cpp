#include "interop/csv_reader.h"

#include <csv.h>

#include <new>

#include "common/secret.h"
#include "interop/import_error.h"
#include "interop/wiping_malloc.h"

namespace pivra::interop {
namespace {

// libcsv's state while no byte of a row has been read (ROW_NOT_BEGUN).
constexpr int kRowNotBegun = 0;

// Cells are kept as written: nothing counts as blank padding.
int NoSpace(unsigned char) {
  return 0;
}

// What the callbacks build. They are called from C, so nothing may be thrown
// through them: a failed allocation is noted and reported afterwards.
struct Collector {
  std::vector<CsvRow> rows;
  CsvRow row;
  std::size_t row_line = 1;  // where the row being read started
  bool out_of_memory = false;
};

void OnCell(void* data, std::size_t size, void* context) {
  auto* c = static_cast<Collector*>(context);
  try {
    if (size == 0) {
      c->row.cells.emplace_back();
    } else {
      c->row.cells.emplace_back(static_cast<const char*>(data), size);
    }
  } catch (const std::bad_alloc&) {
    c->out_of_memory = true;
  }
}

void OnRowEnd(int, void* context) {
  auto* c = static_cast<Collector*>(context);
  try {
    c->row.line = c->row_line;
    c->rows.push_back(std::move(c->row));
    c->row = CsvRow();
  } catch (const std::bad_alloc&) {
    c->out_of_memory = true;
  }
}

class Parser {
 public:
  Parser() {
    if (csv_init(&p_, CSV_STRICT | CSV_STRICT_FINI) != 0) throw std::bad_alloc();
    csv_set_space_func(&p_, NoSpace);
    csv_set_realloc_func(&p_, WipingRealloc);
    csv_set_free_func(&p_, WipingFree);
  }
  ~Parser() { csv_free(&p_); }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  // Feeds one line (with its line feed); throws at a fault.
  void Feed(std::string_view line, std::size_t number, Collector& c) {
    if (p_.pstate == kRowNotBegun) c.row_line = number;
    std::size_t used = csv_parse(&p_, line.data(), line.size(), OnCell, OnRowEnd, &c);
    Check(c);
    if (used != line.size()) Fail(number);
  }

  void Finish(std::size_t last_line, Collector& c) {
    if (csv_fini(&p_, OnCell, OnRowEnd, &c) != 0) {
      throw ImportError(c.row_line, "comillas sin cerrar desde esta línea hasta el final (línea " +
                                        std::to_string(last_line) + ")");
    }
    Check(c);
  }

 private:
  void Check(const Collector& c) {
    if (c.out_of_memory || csv_error(&p_) == CSV_ENOMEM) throw std::bad_alloc();
  }
  [[noreturn]] void Fail(std::size_t number) {
    if (csv_error(&p_) == CSV_EPARSE) {
      throw ImportError(number, "CSV mal formado: comillas fuera de lugar");
    }
    throw ImportError(number, std::string("CSV ilegible: ") + csv_strerror(csv_error(&p_)));
  }

  csv_parser p_{};
};

}  // namespace

CsvRow::~CsvRow() {
  for (std::string& cell : cells) WipeString(cell);
}

std::vector<CsvRow> ReadCsv(std::string_view text) {
  Collector collector;
  Parser parser;
  std::size_t number = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    end = end == std::string_view::npos ? text.size() : end + 1;
    parser.Feed(text.substr(0, end), ++number, collector);
    text.remove_prefix(end);
  }
  parser.Finish(number, collector);
  return std::move(collector.rows);
}

}  // namespace pivra::interop
