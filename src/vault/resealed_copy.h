// A change of the master password seals each vault file anew beside it, as
// "<file>.nueva", before data.ini takes the new key; only then does the copy
// replace the file. Between those two steps data.ini's key opens the copy and
// not the file, so a load then reads the copy in the file's place. The salt
// tells the keys apart without decrypting anything: every new password comes
// with a fresh one.
#pragma once

#include <span>
#include <string>

#include "accounts/credentials.h"
#include "accounts/user_key.h"
#include "common/secret.h"

namespace pivra {

// "vst.datx.nueva" for "vst.datx", in the same folder.
std::string ResealedCopyOf(const std::string& vault_file);

// True when `file` is a modern vault file whose header names `key`'s salt
// and parameters (whether it also authenticates is not looked at).
bool SealedWith(std::span<const unsigned char> file, const VaultKey& key);

// For a load: when `bytes`, read from `vault_file`, are not sealed with the
// modern `credentials`' key and the re-sealed copy beside the file is,
// `bytes` becomes the copy's. Otherwise nothing changes. Throws
// std::bad_alloc.
void PreferResealedCopy(const std::string& vault_file, const Credentials& credentials,
                        SecretPages& bytes);

// For a store that has just written `vault_file` under `credentials`: a
// re-sealed copy beside it under the same key holds nothing the file lacks,
// and is removed. A copy under another key is left alone.
void RemoveResealedCopy(const std::string& vault_file, const Credentials& credentials) noexcept;

}  // namespace pivra
