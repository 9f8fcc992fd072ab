/*
 * Wraps Jansson parsing and writing so that the blocks it allocates go through the wiping
 * allocator. Its errors become ImportError with a file line and a fixed Spanish reason. Parsing
 * and writing install the allocator themselves before Jansson allocates anything.
 */
#include "interop/json_document.h"

#include <new>
#include <string>

#include "interop/import_error.h"
#include "interop/secret_text.h"
#include "interop/wiping_malloc.h"

namespace pivra::interop {
namespace {

std::string ReasonOf(const json_error_t& error) {
  switch (json_error_code(&error)) {
    case json_error_numeric_overflow:
      return "un número está fuera de rango";
    case json_error_invalid_utf8:
      return "el texto no es UTF-8 válido";
    case json_error_duplicate_key:
      return "un campo aparece dos veces";
    case json_error_premature_end_of_input:
      return "no es JSON válido (termina antes de tiempo)";
    default:
      return "no es JSON válido";
  }
}

int AppendChunk(const char* buffer, std::size_t size, void* data) {
  try {
    // Returning -1 keeps the exception out of Jansson's C code. json_dump_callback then fails, and
    // AppendJson throws bad_alloc.
    AppendText(*static_cast<SecretBytes*>(data), std::string_view(buffer, size));
    return 0;
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

}  // namespace

void UseWipingJsonMemory() {
  // A function-local static is initialized once, even across threads, so the allocator is set a
  // single time.
  static const bool once = (json_set_alloc_funcs(WipingMalloc, WipingFree), true);
  (void)once;
}

JsonPtr ParseJson(std::string_view text, std::size_t first_line) {
  UseWipingJsonMemory();
  json_error_t error;
  JsonPtr value(
      json_loadb(text.data(), text.size(), JSON_REJECT_DUPLICATES | JSON_ALLOW_NUL, &error));
  if (value) return value;
  // The error's own text may quote the bytes where it stopped.
  const std::size_t line =
      error.line > 0 ? first_line + static_cast<std::size_t>(error.line) - 1 : first_line;
  std::string reason = ReasonOf(error);
  Wipe(&error, sizeof error);
  throw ImportError(line, reason);
}

JsonPtr MakeJson(json_t* made) {
  if (made == nullptr) throw std::bad_alloc();
  return JsonPtr(made);
}

std::string_view JsonText(const json_t* value) {
  if (!json_is_string(value)) return {};
  return {json_string_value(value), json_string_length(value)};
}

void AppendJson(const json_t* value, SecretBytes& out) {
  UseWipingJsonMemory();
  if (json_dump_callback(value, AppendChunk, &out, JSON_COMPACT | JSON_ENCODE_ANY) != 0) {
    throw std::bad_alloc();
  }
}

}  // namespace pivra::interop
