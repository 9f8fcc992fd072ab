// What reading a file of entries gives: the entries, what the file held that
// a Pivra entry has no place for (counted per kind), and warnings about what
// a stricter reader would have refused.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/secret.h"
#include "interop/entry_format.h"
#include "vault/entry.h"

namespace pivra::interop {

// Entries read from a file. Its storage is wiped when it grows or goes, and
// ImportedEntries wipes the texts: they hold passwords.
using EntryVector = std::vector<TData, WipingAllocator<TData>>;

// Items of a password manager that are not logins, counted per kind.
struct OtherItems {
  int notes = 0;       // secure notes
  int cards = 0;       // payment cards
  int identities = 0;  // names, addresses, documents
  int ssh_keys = 0;
  int unknown = 0;  // of a kind this reader does not know
  int total() const { return notes + cards + identities + ssh_keys + unknown; }
};

// What an import leaves behind, counted in entries (or items).
struct ImportCounts {
  int attachments = 0;
  int history = 0;
  int totp = 0;
  int passkeys = 0;
  int protected_fields = 0;  // protected or hidden custom fields Pivra has no place for
  int recycled = 0;          // entries in the recycle bin or trash
  OtherItems other_items;    // skipped: Pivra keeps logins only
  // Fields of the source that carry no meaning outside it (an identifier, a
  // last-use time), by the source's name: the entries that had one.
  std::map<std::string, int> dropped_fields;
};

struct ImportedEntries {
  ImportedEntries() = default;
  ImportedEntries(ImportedEntries&&) noexcept = default;
  ImportedEntries& operator=(ImportedEntries&& other) noexcept;
  ImportedEntries(const ImportedEntries&) = delete;
  ImportedEntries& operator=(const ImportedEntries&) = delete;
  ~ImportedEntries();

  Format format = Format::kJsonLines;  // the format the file was read as
  EntryVector entries;
  ImportCounts counts;
  // What was read although a stricter reader would object, in Spanish.
  std::vector<std::string> warnings;
};

// Wipes and drops every entry of `entries`.
void WipeEntries(EntryVector& entries) noexcept;

// One Spanish sentence per kind of thing left behind, for instance
// "2 entradas tenían adjuntos, que no se importan."; empty when nothing was.
std::vector<std::string> LeftBehindSentences(const ImportCounts& counts);

}  // namespace pivra::interop
