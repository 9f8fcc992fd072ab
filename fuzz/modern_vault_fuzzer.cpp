// Any bytes as the vst.datx of a user in the modern form, authenticated and
// decrypted under a fixed key: see vault_open_check.h for what must hold.
#include <cstddef>
#include <cstdint>

#include "vault_open_check.h"

namespace {

// The vault key of the seed vaults: the first "kdf" line of
// tests/fixtures/modern_vectors.txt (salt 00..0f, opslimit 1, memlimit 8192).
pivra::VaultKey SeedKey() {
  static const unsigned char kKey[] = {0xa5, 0x8f, 0xa2, 0x3d, 0xb4, 0xf6, 0x68, 0x89,
                                       0x1b, 0xc3, 0xc8, 0xd0, 0xa4, 0x0f, 0x02, 0xaa,
                                       0xe3, 0x0b, 0x7b, 0x5d, 0xc3, 0x54, 0xcc, 0xdd,
                                       0x36, 0xdb, 0xae, 0x13, 0xe6, 0xfb, 0xa2, 0xbf};
  pivra::VaultKey key;
  key.params = pivra::KdfParams{pivra::kArgon2id13, 1, 8192};
  for (std::size_t i = 0; i < key.salt.size(); ++i) key.salt[i] = static_cast<unsigned char>(i);
  key.key.assign(kKey, kKey + sizeof kKey);
  return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::CheckVaultOpen(pivra::Credentials::Modern(SeedKey()), data, size);
  return 0;
}
