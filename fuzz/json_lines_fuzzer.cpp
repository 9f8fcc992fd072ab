// Any bytes as a JSON Lines file to import: the reader stops with an
// ImportError or gives entries. The same bytes, cut into an entry's fields,
// must come back unchanged through our own export and import.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "interop/entry_files.h"
#include "interop/entry_json.h"
#include "interop/import_error.h"

namespace {

// Fields separated by 0x1E; the first four bytes, when there are four, are `imagen`.
pivra::TData EntryOf(const uint8_t* data, std::size_t size) {
  pivra::TData entry;
  if (size >= 4) {
    std::memcpy(&entry.imagen, data, 4);
    data += 4;
    size -= 4;
  }
  int field = 0;
  for (std::size_t k = 0; k < size; ++k) {
    if (data[k] == 0x1E && field + 1 < pivra::kTextFieldCount) {
      ++field;
    } else {
      pivra::TextField(entry, field).push_back(static_cast<char>(data[k]));
    }
  }
  return entry;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string today = "01/01/2000";
  try {
    pivra::interop::ParseJsonLines(std::string_view(reinterpret_cast<const char*>(data), size),
                                   today);
  } catch (const pivra::interop::ImportError&) {
  }

  pivra::EntryList list;
  const pivra::TData entry = EntryOf(data, size);
  list.Append(pivra::TData(entry));
  const pivra::SecretBytes exported =
      pivra::interop::WriteEntries(list, pivra::interop::Format::kJsonLines);
  const pivra::interop::ImportedEntries back = pivra::interop::ParseJsonLines(
      std::string_view(reinterpret_cast<const char*>(exported.data()), exported.size()), today);
  if (back.entries.size() != 1 || !(back.entries[0] == entry)) std::abort();
  return 0;
}
