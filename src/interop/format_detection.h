// Telling the format of a file of entries from its first bytes: the header
// row of a CSV, the root element of an XML document, the first key of a JSON
// object.
#pragma once

#include <optional>
#include <span>

#include "interop/entry_format.h"

namespace pivra::interop {

// How many bytes of a file are enough to tell its format.
constexpr std::size_t kDetectionBytes = std::size_t{64} * 1024;

// The format that the first bytes of a file show, when they show one. A byte
// order mark and blank lines before the content are skipped. A JSON object
// is JSON Lines unless its first key is one of a Bitwarden export's.
std::optional<Format> DetectFormat(std::span<const unsigned char> head);

}  // namespace pivra::interop
