// Any bytes as a decoded verifier: DecryptText never reads past its input and
// returns at most what the blocks hold; EncryptText's output decrypts back.
// The first byte picks the key length (1 to 64) from the bytes that follow.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "accounts/verifier.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t key_size =
      std::min<std::size_t>(1 + static_cast<unsigned char>(input[0]) % 64, input.size() - 1);
  const std::string_view key = input.substr(1, key_size);
  const std::string_view bytes = input.substr(1 + key_size);

  const std::optional<std::string> text = pivra::DecryptText(key, bytes);
  const std::size_t blocks = (bytes.size() + 7) / 8 * 8;
  if (text.has_value() && blocks < 4 + text->size()) std::abort();
  if (bytes.empty() && text.has_value()) std::abort();

  const std::string cipher = pivra::EncryptText(key, bytes);
  if (cipher.size() % 8 != 0 || cipher.size() < 4 + bytes.size()) std::abort();
  if (pivra::DecryptText(key, cipher) != bytes) std::abort();
  return 0;
}
