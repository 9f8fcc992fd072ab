// emails.txt reader: any bytes parse, and what is written back reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "accounts/email_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto lines = pivra::ParseEmailList(bytes);
  const std::string written = pivra::SerializeEmailList(lines);
  if (pivra::ParseEmailList(written) != lines) std::abort();
  return 0;
}
