// One vault entry as a JSON object: the ten fields under their record names.
// A text that is not valid UTF-8 is written as {"base64": "..."} so that every
// byte survives the round trip.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "common/secret.h"
#include "interop/imported_entries.h"
#include "vault/entry.h"

namespace pivra::interop {

// Appends the entry's line, ending in a line feed:
// {"columna0":...,"servicio":...,...,"respuesta":...,"imagen":N}
void AppendEntryJsonLine(const TData& entry, SecretBytes& out);

// A line that is not an entry as exported. what() says why, in Spanish.
class BadEntry : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The entry of one JSON Lines line. A missing `columna0` is empty, a missing
// `creado` is `today`, a missing `imagen` is the service's catalogue position
// (30 for a service outside the catalogue). Throws BadEntry, or ImportError
// (at `line_number`) when the line is not JSON.
TData EntryFromJsonLine(std::string_view line, const std::string& today,
                        std::size_t line_number = 1);

// Every entry of a JSON Lines text, blank lines skipped, a CR before a line
// end ignored. Throws ImportError with the line of the first bad one.
ImportedEntries ParseJsonLines(std::string_view text, const std::string& today);

}  // namespace pivra::interop
