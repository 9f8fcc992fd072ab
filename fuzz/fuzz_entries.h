// The round trip that the export fuzz targets check: the fuzzer's bytes cut
// into one entry, written in a format and read back, must give the same entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/secret.h"
#include "interop/imported_entries.h"
#include "vault/entry.h"
#include "vault/entry_list.h"

namespace fuzz {

// Fields separated by 0x1E; the first four bytes, when there are four, are `imagen`.
inline pivra::TData EntryOf(const uint8_t* data, std::size_t size) {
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

// `write` gives an EntryList's file as SecretBytes and `read` parses such
// bytes; aborts unless exactly the entry of `data` comes back.
template <class Write, class Read>
void CheckRoundTrip(const uint8_t* data, std::size_t size, const Write& write, const Read& read) {
  pivra::EntryList list;
  const pivra::TData entry = EntryOf(data, size);
  list.Append(pivra::TData(entry));
  pivra::SecretBytes exported = write(list);
  const pivra::interop::ImportedEntries back = read(exported);
  if (back.entries.size() != 1 || !(back.entries[0] == entry)) std::abort();
}

}  // namespace fuzz
