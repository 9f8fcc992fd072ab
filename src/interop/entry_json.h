// One vault entry as a JSON object: the ten fields under their record names.
// A text that is not valid UTF-8 is written as {"base64": "..."} so that every
// byte survives the round trip.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

#include "interop/imported_entries.h"
#include "vault/entry.h"

namespace pivra::interop {

nlohmann::ordered_json EntryToJson(const TData& entry);

// Overwrites every text held in `value` (at any depth) with zeros: an
// entry's JSON holds its password.
void WipeJsonTexts(nlohmann::ordered_json& value) noexcept;

// A line that is not an entry as exported. what() says why, in Spanish.
class BadEntry : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The entry of one JSON Lines line. A missing `columna0` is empty, a missing
// `creado` is `today`, a missing `imagen` is the service's catalogue position
// (30 for a service outside the catalogue). Throws BadEntry.
TData EntryFromJsonLine(std::string_view line, const std::string& today);

// Every entry of a JSON Lines text, blank lines skipped, a CR before a line
// end ignored. Throws ImportError with the line of the first bad one.
ImportedEntries ParseJsonLines(std::string_view text, const std::string& today);

}  // namespace pivra::interop
