// Keys for the files a user's folder keeps beside the vault (the version
// records, the "No revisar" marks): they come from the vault's own
// credentials, so that what those files hold (keyed digests of entries)
// helps no one who lacks the vault key, and the same credentials give the
// same keys on every computer.
#pragma once

#include <sodium.h>

#include <cstddef>
#include <cstdint>

#include "accounts/credentials.h"
#include "common/secret.h"

namespace pivra {

// crypto_kdf's context: eight characters that keep one file's keys apart
// from another's.
using KeyContext = char[crypto_kdf_CONTEXTBYTES + 1];

// The key every side file's keys come from. For a modern user a sub-key of
// the vault key; for a classic one a digest of the password, which tells a
// guesser nothing the RC4 vault beside it does not.
SecretBytes SideFileMasterKey(const Credentials& credentials);

// Sub-key number `id` of `master` under `context`, `size` bytes long
// (crypto_kdf's 16 to 64).
SecretBytes SideFileSubKey(const SecretBytes& master, std::uint64_t id, const KeyContext& context,
                           std::size_t size = crypto_kdf_KEYBYTES);

}  // namespace pivra
