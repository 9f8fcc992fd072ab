#include "common/base64.h"

#include <nettle/base64.h>

namespace pivra {
namespace {

bool InAlphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// The characters that carry data: alphabet only, up to the first "=".
std::string DataCharacters(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (char c : text) {
    if (c == '=') break;
    if (InAlphabet(c)) kept.push_back(c);
  }
  return kept;
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string out(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
  base64_encode_raw(out.data(), bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
  return out;
}

std::string Base64Decode(std::string_view text) {
  // Nettle's decoder refuses stray characters, so they are taken out first;
  // what is left can no longer fail. A trailing group too short for a whole
  // byte simply yields nothing.
  const std::string kept = DataCharacters(text);
  std::string out(BASE64_DECODE_LENGTH(kept.size()), '\0');
  base64_decode_ctx ctx;
  base64_decode_init(&ctx);
  std::size_t length = out.size();
  base64_decode_update(&ctx, &length, reinterpret_cast<uint8_t*>(out.data()), kept.size(),
                       kept.data());
  out.resize(length);
  return out;
}

}  // namespace pivra
