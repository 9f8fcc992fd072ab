// The vault stream: the byte layout of the list's rows (the plaintext of
// vst.datc, and the content of an old plain vst.dat).
#pragma once

#include <span>
#include <stdexcept>
#include <string>

#include "common/secret.h"
#include "vault/entry_list.h"

namespace pivra {

// A stream that does not parse. what() is one of the reader's fixed messages.
class VaultStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The stream bytes of every row of `list`, hidden ones included, in order.
// Throws std::length_error for a row too large for the format's signed 32-bit
// chunk sizes (over 2 GiB) instead of writing a stream that would not read back.
SecretBytes WriteVaultStream(const EntryList& list);
// The same stream with `front` zero bytes before it and `back` after it, room
// for a cipher's header and tag without copying the stream again.
SecretBytes WriteVaultStream(const EntryList& list, std::size_t front, std::size_t back);

// Empties `list` and appends the rows read from `bytes`. On a format error
// throws VaultStreamError; the rows read up to it (the partial one included)
// stay in `list`. Damaged sizes and lengths end the read with one of the same
// messages; child rows are read as laid out and dropped, since the list is flat.
void ReadVaultStream(std::span<const unsigned char> bytes, EntryList& list);

}  // namespace pivra
