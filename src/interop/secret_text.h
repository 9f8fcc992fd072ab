// Building texts that may hold secrets (a password, notes, a Base64 copy of
// either) without leaving copies behind: every result is sized once, and
// whatever a step no longer needs is wiped.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/secret.h"

namespace pivra::interop {

// A "Name: value" line of the comments; with no name, `value` goes in as it is.
struct NamedLine {
  std::string_view name;
  std::string_view value;
};

// `notes` followed by one line per entry of `lines`, each after a line feed
// (none before the first when `notes` is empty).
std::string JoinComments(std::string_view notes, std::span<const NamedLine> lines);

// The bytes whose Base64 (RFC 4648, padded) is exactly `text`, or nullopt
// when `text` is not that encoding of anything.
std::optional<std::string> DecodeExactBase64(std::string_view text);

// Appends `text` to `out`.
void AppendText(SecretBytes& out, std::string_view text);

// A view of the bytes of `out`.
inline std::string_view TextOf(const SecretBytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace pivra::interop
