// The vault file of a user in the modern form, vst.datx (and its backup copy):
//
//   offset size
//        0    8  magic "PIVRAVLT"
//        8    2  format version, little-endian: 1
//       10    2  key derivation, little-endian: 2 (Argon2id 1.3)
//       12    4  Argon2id passes (opslimit), little-endian
//       16    8  Argon2id memory in bytes (memlimit), little-endian
//       24   16  the user's salt
//       40   24  the nonce, fresh at every save
//       64    n  XChaCha20-Poly1305 (IETF) encryption of the vault stream
//     64+n   16  its authentication tag
//
// The 64 header bytes are the associated data, so changing any byte of the
// file fails authentication. The key is the vault key derived from the master
// password with the header's parameters and salt, so the file and the password
// are all it takes to read it.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "accounts/user_key.h"
#include "common/secret.h"
#include "vault/entry_list.h"
#include "vault/vault_stream.h"

namespace pivra {

inline constexpr std::size_t kModernHeaderBytes = 64;
inline constexpr std::size_t kModernTagBytes = 16;

inline constexpr std::string_view kVaultTampered =
    "La base de datos fue modificada o est\xc3\xa1 da\xc3\xb1"
    "ada; no se abri\xc3\xb3.";

// A modern vault that fails authentication (or is not one at all). It is
// handled like the stream reader's own errors: reported, a failed load.
class VaultTamperedError : public VaultStreamError {
 public:
  VaultTamperedError() : VaultStreamError(std::string(kVaultTampered)) {}
};

// The header's parameters and salt, without decrypting anything. nullopt when
// the bytes are too short, or the magic or version are not ours.
struct ModernVaultHeader {
  KdfParams params;
  Salt salt{};
};
std::optional<ModernVaultHeader> ReadModernVaultHeader(std::span<const unsigned char> file);

// The stream of `list` sealed under `key`: the whole file's bytes. Throws
// std::length_error like WriteVaultStream.
SecretBytes SealVault(const EntryList& list, const VaultKey& key);

// Authenticates and decrypts a whole file where it lies; returns the span of
// `file` that then holds the plain stream. Throws VaultTamperedError (the
// bytes are then wiped).
std::span<unsigned char> UnsealVaultInPlace(std::span<unsigned char> file, const VaultKey& key);

}  // namespace pivra
