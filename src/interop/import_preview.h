// What an import would do to a list, worked out before anything changes: the
// entries of the file that are already in the list are skipped, the others
// are to be added.
//
// Two entries are the same when every field but the creation date,
// `columna0` and the icon is equal byte for byte: a source without dates
// gives its entries the day of the import, so the date cannot tell them
// apart, and the other two are only how the list shows them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "interop/entry_format.h"
#include "interop/imported_entries.h"
#include "vault/entry_list.h"

namespace pivra::interop {

bool SameEntry(const TData& a, const TData& b);

// Moves out of `read` the entries already in `current` (unless
// `keep_duplicates`) and returns how many went; the order of the rest is kept.
std::size_t DropEntriesAlreadyIn(EntryVector& read, const EntryList& current,
                                 bool keep_duplicates = false);

struct ImportPreview {
  Format format = Format::kJsonLines;  // the one the file was read as
  std::size_t found = 0;               // entries the file holds
  std::size_t already_there = 0;       // of those, skipped as already in the list
  EntryVector to_add;                  // the others, in file order
  ImportCounts left_behind;            // see LeftBehindSentences
  std::vector<std::string> warnings;   // Spanish sentences

  ImportPreview() = default;
  ImportPreview(ImportPreview&&) noexcept = default;
  ImportPreview& operator=(ImportPreview&& other) noexcept;
  ImportPreview(const ImportPreview&) = delete;
  ImportPreview& operator=(const ImportPreview&) = delete;
  ~ImportPreview() { WipeEntries(to_add); }
};

// Reads the file at `path` as `format` (the content's own when nullopt, see
// ReadEntries) and splits its entries against `current`. `today` is the date
// of entries without one. Throws EntryFileError; nothing changes either way.
ImportPreview PreviewImport(const std::string& path, std::optional<Format> format,
                            const EntryList& current, const std::string& today,
                            bool keep_duplicates = false);

}  // namespace pivra::interop
