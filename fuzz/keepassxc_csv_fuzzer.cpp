// Any bytes as a keepassxc CSV to import: the reader stops with an
// ImportError or gives entries, never anything else.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "interop/import_error.h"
#include "interop/keepass_csv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  try {
    pivra::interop::ParseKeePassXcCsv(std::string_view(reinterpret_cast<const char*>(data), size),
                                      "01/01/2000");
  } catch (const pivra::interop::ImportError&) {
  }
  return 0;
}
