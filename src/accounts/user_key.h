// The keys of a user in the modern form. One Argon2id run over the master
// password and the user's 16-byte salt gives a master key; two sub-keys are
// taken from it with crypto_kdf: the key that encrypts the vault, and a check
// value kept in data.ini. Testing a guess against either costs a full
// Argon2id run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "common/secret.h"

namespace pivra {

inline constexpr std::size_t kSaltBytes = 16;
inline constexpr std::size_t kVaultKeyBytes = 32;
inline constexpr std::size_t kCheckBytes = 32;
// libsodium's crypto_pwhash_ALG_ARGON2ID13.
inline constexpr uint32_t kArgon2id13 = 2;

using Salt = std::array<unsigned char, kSaltBytes>;
using CheckValue = std::array<unsigned char, kCheckBytes>;

// What Argon2id is run with. Stored with each user (data.ini and the vault's
// header), so that new users can be given stronger ones later.
struct KdfParams {
  uint32_t alg = kArgon2id13;
  uint64_t opslimit = 0;  // passes over the memory
  uint64_t memlimit = 0;  // bytes
  friend bool operator==(const KdfParams&, const KdfParams&) = default;
};

// The parameters an upgrade gives a user today.
KdfParams DefaultKdfParams();

// The most any stored parameters may ask for: four times the passes new
// users get, and 1 GiB. The same on every computer, so that a user made on a
// large machine still opens on a small one, and a damaged or hostile file
// cannot make a login take minutes or exhaust the memory.
inline constexpr uint64_t kMaxOpslimit = 12;
inline constexpr uint64_t kMaxMemlimit = uint64_t{1} << 30;
inline constexpr const char* kKdfParamsDamaged =
    "Los parámetros de la clave de este usuario parecen dañados: piden más de 12 pasadas o "
    "más de 1 GiB de memoria, y Pivra no los usa. No se comprobó la clave.";

// True for parameters beyond that ceiling.
bool KdfParamsBeyondCeiling(const KdfParams& params);
// False for parameters this program refuses to run: another algorithm,
// limits below what libsodium accepts, or beyond the ceiling.
bool KdfParamsAccepted(const KdfParams& params);
// Throws KeyDerivationError, without running anything, for parameters that
// are not accepted: kKdfParamsDamaged for those beyond the ceiling.
void CheckKdfParams(const KdfParams& params);

// 16 bytes from the system's random source.
Salt NewSalt();

// The key that encrypts a user's vault, with what it was derived from (the
// vault's header repeats both).
struct VaultKey {
  KdfParams params;
  Salt salt{};
  SecretBytes key;  // kVaultKeyBytes
};

struct DerivedKeys {
  VaultKey vault;
  CheckValue check{};
};

// Argon2id could not run (the system refused its memory, or the parameters
// are not accepted). what() is a Spanish text for the user.
class KeyDerivationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One Argon2id run over the password's bytes, exactly as typed. Throws
// KeyDerivationError.
DerivedKeys DeriveKeys(std::string_view password, const KdfParams& params, const Salt& salt);

// Equality that takes the same time wherever the first difference lies.
bool SameCheck(const CheckValue& a, const CheckValue& b);

}  // namespace pivra
