// Any text as a stored value: lenient reading never fails, never yields more
// than the text can hold, and what it yields survives a round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string bytes = pivra::Base64Decode(text);
  if (bytes.size() > size * 3 / 4) std::abort();
  if (pivra::Base64Decode(pivra::Base64Encode(bytes)) != bytes) std::abort();
  if (pivra::Base64Decode(pivra::Base64Encode(text)) != text) std::abort();
  return 0;
}
