// Entries as a plain CSV for spreadsheets and other password managers:
// Title,Username,Password,URL,Notes. A cell that a spreadsheet would take for
// a formula (one starting with "=", "+", "-", "@", a tab or a carriage
// return) gets a "'" in front so that it is read as text; the password never
// does, since it must stay exact.
#pragma once

#include "common/secret.h"
#include "vault/entry.h"

namespace pivra::interop {

// Appends the header line, CRLF-terminated.
void AppendCsvHeader(SecretBytes& out);
// Appends one entry's line, CRLF-terminated: the service as title, the
// catalogue address (or the typed site) as URL, and the e-mail, secret
// question and answer and creation date added to the notes after the comments.
void AppendEntryCsv(const TData& entry, SecretBytes& out);

}  // namespace pivra::interop
