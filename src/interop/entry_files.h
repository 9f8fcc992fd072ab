// Files of entries as a whole: telling a file's format, reading one in any
// readable format, and writing a list in any writable one.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

#include "common/secret.h"
#include "interop/entry_format.h"
#include "interop/format_detection.h"
#include "interop/imported_entries.h"
#include "vault/entry_list.h"

namespace pivra::interop {

// Far above any real export (100,000 entries take a few tens of MiB), and
// low enough that a wrong file is refused before it fills the memory.
constexpr std::size_t kMaxEntryFileSize = std::size_t{256} << 20;

// A file of entries that could not be read or written: what() is
// "FILE[:LINE]: why", in Spanish.
class EntryFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The format the first bytes of the file at `path` show, or nullopt. Throws
// EntryFileError when it is not a regular file or cannot be read.
std::optional<Format> DetectFileFormat(const std::string& path);

// Every entry of the file at `path`, read as `format` (which CanRead), or as
// the format its content shows when `format` is nullopt; an empty file is
// JSON Lines with no entries. Only a regular file of at most
// kMaxEntryFileSize bytes is read (a FIFO, device or folder is refused before
// anything waits on it); its bytes are held in memory wiped when released.
// `today` is the date of an entry that has none. Throws EntryFileError at the
// first fault, or when the format cannot be told; nothing is kept.
ImportedEntries ReadEntries(const std::string& path, std::optional<Format> format,
                            const std::string& today);

// The list in `format` (which CanWrite), in a buffer wiped when released.
SecretBytes WriteEntries(const EntryList& list, Format format);

// Writes the list in `format` to a new file `path` of mode 0600, complete or
// not at all. An existing file is replaced only when `replace` is true;
// otherwise throws EntryFileError (with errno EEXIST's text). Throws
// EntryFileError on any failure.
void WriteEntryFile(const std::string& path, const EntryList& list, Format format, bool replace);

}  // namespace pivra::interop
