#include "accounts/user_key.h"

#include <sodium.h>

#include "common/sodium_start.h"

namespace pivra {
namespace {

// crypto_kdf's context and sub-key numbers: fixed by the stored format.
constexpr char kKdfContext[crypto_kdf_CONTEXTBYTES + 1] = "PivraKey";
constexpr uint64_t kVaultSubkey = 1;
constexpr uint64_t kCheckSubkey = 2;

static_assert(crypto_pwhash_ALG_ARGON2ID13 == kArgon2id13);
static_assert(crypto_kdf_KEYBYTES == 32);
static_assert(crypto_aead_xchacha20poly1305_ietf_KEYBYTES == kVaultKeyBytes);

}  // namespace

KdfParams DefaultKdfParams() {
  // libsodium's "moderate" limits (3 passes, 256 MiB): about 0.9 s of one
  // core per login on the two-core machines this runs on, under the 1.5 s a
  // login may take. They are stored with each user, so they can rise later.
  return KdfParams{kArgon2id13, crypto_pwhash_argon2id_OPSLIMIT_MODERATE,
                   crypto_pwhash_argon2id_MEMLIMIT_MODERATE};
}

static_assert(kMaxOpslimit == uint64_t{4} * crypto_pwhash_argon2id_OPSLIMIT_MODERATE);
static_assert(kMaxMemlimit <= crypto_pwhash_argon2id_MEMLIMIT_MAX);

bool KdfParamsBeyondCeiling(const KdfParams& params) {
  return params.opslimit > kMaxOpslimit || params.memlimit > kMaxMemlimit;
}

bool KdfParamsAccepted(const KdfParams& params) {
  return params.alg == kArgon2id13 && params.opslimit >= crypto_pwhash_argon2id_OPSLIMIT_MIN &&
         params.memlimit >= crypto_pwhash_argon2id_MEMLIMIT_MIN && !KdfParamsBeyondCeiling(params);
}

void CheckKdfParams(const KdfParams& params) {
  if (KdfParamsBeyondCeiling(params)) throw KeyDerivationError(kKdfParamsDamaged);
  if (!KdfParamsAccepted(params)) {
    throw KeyDerivationError("Los par\xc3\xa1metros de la clave guardados no son v\xc3\xa1lidos.");
  }
}

Salt NewSalt() {
  EnsureSodium();
  Salt salt;
  randombytes_buf(salt.data(), salt.size());
  return salt;
}

DerivedKeys DeriveKeys(std::string_view password, const KdfParams& params, const Salt& salt) {
  EnsureSodium();
  CheckKdfParams(params);  // before anything runs
  SecretBytes master(crypto_kdf_KEYBYTES);
  if (crypto_pwhash(master.data(), master.size(), password.data(), password.size(), salt.data(),
                    params.opslimit, static_cast<std::size_t>(params.memlimit),
                    static_cast<int>(params.alg)) != 0) {
    throw KeyDerivationError(
        "No hay memoria suficiente para comprobar la clave (el sistema la neg\xc3\xb3).");
  }
  DerivedKeys keys;
  keys.vault.params = params;
  keys.vault.salt = salt;
  keys.vault.key.resize(kVaultKeyBytes);
  crypto_kdf_derive_from_key(keys.vault.key.data(), kVaultKeyBytes, kVaultSubkey, kKdfContext,
                             master.data());
  crypto_kdf_derive_from_key(keys.check.data(), kCheckBytes, kCheckSubkey, kKdfContext,
                             master.data());
  return keys;
}

bool SameCheck(const CheckValue& a, const CheckValue& b) {
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace pivra
