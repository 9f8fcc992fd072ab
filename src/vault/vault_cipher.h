// The vault cipher: RC4 keyed with the SHA-1 digest of the master password,
// counters restarted every 8192 bytes while the permutation carries on.
// Encryption and decryption are the same XOR.
#pragma once

#include <span>
#include <string_view>

#include "common/secret.h"

namespace pivra {

SecretBytes EncryptVault(std::span<const unsigned char> plain, std::string_view password);
SecretBytes DecryptVault(std::span<const unsigned char> encrypted, std::string_view password);
// The same transforms over the bytes where they lie: one buffer instead of two.
void EncryptVaultInPlace(std::span<unsigned char> bytes, std::string_view password);
void DecryptVaultInPlace(std::span<unsigned char> bytes, std::string_view password);

}  // namespace pivra
