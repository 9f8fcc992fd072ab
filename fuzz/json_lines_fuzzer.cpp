// Any bytes as a JSON Lines file to import: the reader stops with an
// ImportError or gives entries. The same bytes, cut into an entry's fields,
// must come back unchanged through our own export and import.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_entries.h"
#include "interop/entry_files.h"
#include "interop/entry_json.h"
#include "interop/import_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string today = "01/01/2000";
  try {
    pivra::interop::ParseJsonLines(std::string_view(reinterpret_cast<const char*>(data), size),
                                   today);
  } catch (const pivra::interop::ImportError&) {
  }

  fuzz::CheckRoundTrip(
      data, size,
      [](const pivra::EntryList& list) {
        return pivra::interop::WriteEntries(list, pivra::interop::Format::kJsonLines);
      },
      [&today](const pivra::SecretBytes& exported) {
        return pivra::interop::ParseJsonLines(
            std::string_view(reinterpret_cast<const char*>(exported.data()), exported.size()),
            today);
      });
  return 0;
}
