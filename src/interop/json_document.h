// JSON documents read and written with Jansson, whose every block comes from
// and goes back through the wiping allocator: a parsed password is wiped with
// the document, and so is every buffer the parser or the writer used.
#pragma once

#include <jansson.h>

#include <cstddef>
#include <memory>
#include <string_view>

#include "common/secret.h"

namespace pivra::interop {

struct JsonRelease {
  void operator()(json_t* value) const noexcept { json_decref(value); }
};
using JsonPtr = std::unique_ptr<json_t, JsonRelease>;

// Makes Jansson allocate through the wiping allocator; call before making
// any value (parsing and writing here call it themselves).
void UseWipingJsonMemory();

// The document `text`, whose first line is line `first_line` of its file.
// Keys must not repeat and strings may hold NUL. Throws ImportError with the
// line of the fault and a Spanish reason that never quotes the text.
JsonPtr ParseJson(std::string_view text, std::size_t first_line = 1);

// A new value, never null (throws std::bad_alloc).
JsonPtr MakeJson(json_t* made);

// The bytes of a JSON string (NUL bytes included); empty for anything else.
std::string_view JsonText(const json_t* value);

// The member `key` of an object, or null.
inline const json_t* Member(const json_t* object, const char* key) {
  return json_object_get(object, key);
}

// Appends the compact text of `value` to `out`.
void AppendJson(const json_t* value, SecretBytes& out);

}  // namespace pivra::interop
