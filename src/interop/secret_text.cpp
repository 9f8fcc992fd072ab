/*
 * Builds texts that may hold secrets. JoinComments measures its whole output before appending
 * anything. DecodeExactBase64 checks the alphabet and padding and decodes with nettle. It wipes
 * the decoder context and every temporary, and it accepts only the one canonical encoding of the
 * bytes. AppendText and TextOf move text into and out of SecretBytes.
 */
#include "interop/secret_text.h"

#include <nettle/base64.h>

#include <utility>

#include "common/base64.h"

namespace pivra::interop {
namespace {

bool IsBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// Only alphabet characters, then at most two "=" that make the length a multiple of 4.
bool IsPaddedBase64(std::string_view text) {
  if (text.size() % 4 != 0) return false;
  // At most two trailing "=" are set aside before the alphabet check: "QQ==" checks "QQ", while
  // "Q===" fails because its second "=" is left in the data.
  std::size_t data = text.size();
  while (data > 0 && text.size() - data < 2 && text[data - 1] == '=') --data;
  for (std::size_t k = 0; k < data; ++k) {
    if (!IsBase64Char(text[k])) return false;
  }
  return true;
}

}  // namespace

std::string JoinComments(std::string_view notes, std::span<const NamedLine> lines) {
  std::size_t size = notes.size();
  for (const NamedLine& line : lines) {
    // Each line reserves a line feed plus ": " and the name when it has one; notes "" with
    // "URL"/"x" reserve 7 for the 6 bytes of "URL: x".
    size += 1 + line.value.size() + (line.name.empty() ? 0 : line.name.size() + 2);
  }
  std::string out;
  out.reserve(size);
  out.append(notes);
  for (const NamedLine& line : lines) {
    if (!out.empty()) out.push_back('\n');
    if (!line.name.empty()) out.append(line.name).append(": ");
    out.append(line.value);
  }
  return out;
}

std::optional<std::string> DecodeExactBase64(std::string_view text) {
  if (!IsPaddedBase64(text)) return std::nullopt;
  // BASE64_DECODE_LENGTH is an upper bound, and `length` is cut to the real count by the update
  // call.
  std::string out(BASE64_DECODE_LENGTH(text.size()), '\0');
  base64_decode_ctx ctx;
  base64_decode_init(&ctx);
  std::size_t length = out.size();
  const bool decoded = base64_decode_update(&ctx, &length, reinterpret_cast<uint8_t*>(out.data()),
                                            text.size(), text.data()) == 1 &&
                       base64_decode_final(&ctx) == 1;
  // The context may hold decoded bits, so it is wiped on every path.
  Wipe(&ctx, sizeof ctx);
  out.resize(decoded ? length : 0);
  // Unused low bits of the last character make another text for the same
  // bytes: only the canonical encoding is taken.
  std::string again = decoded ? Base64Encode(out) : std::string();
  const bool exact = decoded && again == text;
  WipeString(again);
  if (!exact) {
    WipeString(out);
    return std::nullopt;
  }
  return std::optional<std::string>(std::move(out));
}

void AppendText(SecretBytes& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

}  // namespace pivra::interop
