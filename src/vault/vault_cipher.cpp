#include "vault/vault_cipher.h"

#include <nettle/arcfour.h>
#include <nettle/sha1.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace pivra {
namespace {

// The vault format restarts RC4's counters at every 8192-byte boundary while
// the permutation carries on; a vault of up to one chunk is plain RC4.
constexpr std::size_t kChunkSize = 8192;

// Keys an RC4 state with the SHA-1 digest of the password. The hash state and
// the digest are wiped here; only the permutation carries the key afterwards.
void KeyFromPassword(std::string_view password, arcfour_ctx& rc4) {
  sha1_ctx sha;
  sha1_init(&sha);
  if (!password.empty()) {
    sha1_update(&sha, password.size(), reinterpret_cast<const uint8_t*>(password.data()));
  }
  uint8_t digest[SHA1_DIGEST_SIZE];
  sha1_digest(&sha, sizeof digest, digest);
  Wipe(&sha, sizeof sha);
  arcfour_set_key(&rc4, sizeof digest, digest);
  Wipe(digest, sizeof digest);
}

// `out` may be `in` itself: RC4 takes each input byte before it writes that
// output byte.
void ApplyKeystream(const unsigned char* in, unsigned char* out, std::size_t size,
                    std::string_view password) {
  arcfour_ctx rc4;
  KeyFromPassword(password, rc4);
  for (std::size_t offset = 0; offset < size; offset += kChunkSize) {
    const std::size_t length = std::min(kChunkSize, size - offset);
    rc4.i = 0;
    rc4.j = 0;
    arcfour_crypt(&rc4, length, out + offset, in + offset);
  }
  Wipe(&rc4, sizeof rc4);
}

SecretBytes ApplyKeystream(std::span<const unsigned char> in, std::string_view password) {
  SecretBytes out(in.size());
  ApplyKeystream(in.data(), out.data(), in.size(), password);
  return out;
}

}  // namespace

SecretBytes EncryptVault(std::span<const unsigned char> plain, std::string_view password) {
  return ApplyKeystream(plain, password);
}

SecretBytes DecryptVault(std::span<const unsigned char> encrypted, std::string_view password) {
  return ApplyKeystream(encrypted, password);
}

void EncryptVaultInPlace(std::span<unsigned char> bytes, std::string_view password) {
  ApplyKeystream(bytes.data(), bytes.data(), bytes.size(), password);
}

void DecryptVaultInPlace(std::span<unsigned char> bytes, std::string_view password) {
  ApplyKeystream(bytes.data(), bytes.data(), bytes.size(), password);
}

}  // namespace pivra
