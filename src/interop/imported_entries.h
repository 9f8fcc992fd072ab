// What reading a file of entries gives: the entries, and what the file held
// that a Pivra entry has no place for, counted per kind.
#pragma once

#include <string>
#include <vector>

#include "vault/entry.h"

namespace pivra::interop {

// What an import leaves behind, counted in entries.
struct ImportCounts {
  int attachments = 0;
  int history = 0;
  int totp = 0;
  int protected_fields = 0;  // protected custom fields Pivra has no place for
  int recycled = 0;          // entries in the recycle bin
};

struct ImportedEntries {
  std::vector<TData> entries;
  ImportCounts counts;
};

// One Spanish sentence per kind of thing left behind, for instance
// "2 entradas tenían adjuntos, que no se importan."; empty when nothing was.
std::vector<std::string> LeftBehindSentences(const ImportCounts& counts);

}  // namespace pivra::interop
