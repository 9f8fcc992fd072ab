// Any bytes as a KeePass XML document to import: the reader stops with an
// ImportError or gives entries. The same bytes, cut into an entry's fields,
// must come back unchanged through our own export and import.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_entries.h"
#include "interop/import_error.h"
#include "interop/keepass_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string today = "01/01/2000";
  std::vector<unsigned char> document(data, data + size);
  try {
    pivra::interop::ParseKeePassXml(document, today);
  } catch (const pivra::interop::ImportError&) {
  }

  fuzz::CheckRoundTrip(data, size, &pivra::interop::KeePassXmlDocument,
                       [&today](pivra::SecretBytes& exported) {
                         return pivra::interop::ParseKeePassXml(exported, today);
                       });
  return 0;
}
