// Entries as the CSV that other password managers import:
// Title,Username,Password,URL,Notes.
#pragma once

#include <string>

#include "vault/entry.h"

namespace pivra::interop {

// The header line, CRLF-terminated.
std::string CsvHeader();
// One entry's line, CRLF-terminated: the service as title, the catalogue
// address (or the typed site) as URL, and the e-mail, secret question and
// answer and creation date added to the notes after the comments.
std::string EntryToCsv(const TData& entry);

}  // namespace pivra::interop
