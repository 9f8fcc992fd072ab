// The open path's way of reading a vault stream: the plaintext sits in
// SecretPages, and the reader hands back the pages it has gone past, so that
// the whole plaintext and the whole list are never in memory together.
#pragma once

#include "common/secret.h"
#include "vault/entry_list.h"

namespace pivra {

// ReadVaultStream over `plain`, with the same rows, errors and messages. While
// it reads, the bytes before the row being read are wiped and their pages
// given back; the caller drops the rest when it drops `plain`.
void ReadVaultStreamConsuming(SecretPages& plain, EntryList& list);
// The same over the `length` bytes of `pages` that start at `offset` (a
// stream decrypted where it lies, behind its file's header).
void ReadVaultStreamConsuming(SecretPages& pages, std::size_t offset, std::size_t length,
                              EntryList& list);

}  // namespace pivra
