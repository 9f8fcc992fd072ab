// Any bytes as a KeePass XML document to import: the reader stops with an
// ImportError or gives entries. The same bytes, cut into an entry's fields,
// must come back unchanged through our own export and import.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "interop/import_error.h"
#include "interop/keepass_xml.h"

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
  std::vector<unsigned char> document(data, data + size);
  try {
    pivra::interop::ParseKeePassXml(document, today);
  } catch (const pivra::interop::ImportError&) {
  }

  pivra::EntryList list;
  const pivra::TData entry = EntryOf(data, size);
  list.Append(pivra::TData(entry));
  pivra::SecretBytes exported = pivra::interop::KeePassXmlDocument(list);
  pivra::interop::ImportedEntries back = pivra::interop::ParseKeePassXml(exported, today);
  if (back.entries.size() != 1 || !(back.entries[0] == entry)) std::abort();
  return 0;
}
