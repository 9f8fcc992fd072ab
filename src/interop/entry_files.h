// Files of entries as a whole: reading one in any readable format, telling
// the format from its first bytes, and writing a list in any writable one.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "common/secret.h"
#include "interop/entry_format.h"
#include "interop/imported_entries.h"
#include "vault/entry_list.h"

namespace pivra::interop {

// Far above any real export (100,000 entries take a few tens of MiB), and
// low enough that a wrong file is refused before it fills the memory.
constexpr std::size_t kMaxEntryFileSize = std::size_t{256} << 20;

// A file of entries that could not be read: what() is "FILE[:LINE]: why", in Spanish.
class EntryFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every entry of the file at `path`, read as `format` (which CanRead).
// Only a regular file of at most kMaxEntryFileSize bytes is read; its bytes
// are held in memory wiped when released. `today` is the date of an entry
// that has none. Throws EntryFileError at the first fault; nothing is kept.
ImportedEntries ReadEntries(const std::string& path, Format format, const std::string& today);

// The format that the first bytes of a file show, when they show one.
std::optional<Format> DetectFormat(std::span<const unsigned char> head);

// The list in `format` (which CanWrite), in a buffer wiped when released.
SecretBytes WriteEntries(const EntryList& list, Format format);

}  // namespace pivra::interop
