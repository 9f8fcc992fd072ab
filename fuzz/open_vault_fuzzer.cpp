// Any bytes as a user's vst.datc, decrypted under a fixed password: see
// vault_open_check.h for what must hold.
#include <cstddef>
#include <cstdint>

#include "vault_open_check.h"

namespace {

// The password of the seed vaults (made by tools/make_cipher_vectors.py).
constexpr char kPassword[] =
    "contrase\xc3\xb1"
    "a\xe2\x82\xac";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::CheckVaultOpen(pivra::Credentials::Classic(kPassword), data, size);
  return 0;
}
