// Any bytes as Bitwarden's CSV export to import: the reader stops with an ImportError or
// gives entries, never anything else; and the format detection, given the
// same bytes, never fails.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "interop/bitwarden.h"
#include "interop/format_detection.h"
#include "interop/import_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  pivra::interop::DetectFormat(std::span<const unsigned char>(data, size));
  try {
    pivra::interop::ParseBitwardenCsv(std::string_view(reinterpret_cast<const char*>(data), size),
                                      "01/01/2000");
  } catch (const pivra::interop::ImportError&) {
  }
  return 0;
}
