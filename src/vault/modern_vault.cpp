/*
 * Seals an entry list into a vault file: a fixed header carrying the key-derivation parameters,
 * salt and a fresh nonce, then the vault stream encrypted with XChaCha20-Poly1305, then its tag.
 * The header is authenticated as associated data. ReadModernVaultHeader parses the header without
 * any key, and UnsealVaultInPlace checks it again before authenticating and decrypting in the
 * caller's own buffer.
 */
#include "vault/modern_vault.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "common/sodium_start.h"

namespace pivra {
namespace {

constexpr std::array<unsigned char, 8> kMagic = {'P', 'I', 'V', 'R', 'A', 'V', 'L', 'T'};
constexpr uint16_t kFormatVersion = 1;
constexpr std::size_t kVersionAt = 8;
constexpr std::size_t kAlgAt = 10;
constexpr std::size_t kOpsAt = 12;
constexpr std::size_t kMemAt = 16;
constexpr std::size_t kSaltAt = 24;
constexpr std::size_t kNonceAt = 40;
constexpr std::size_t kNonceBytes = 24;
// These offsets lay out a 64-byte header: magic at 0, version at 8, algorithm at 10, ops limit at
// 12, memory limit at 16, salt from 24 to 40 and nonce from 40 to 64.
static_assert(kNonceAt + kNonceBytes == kModernHeaderBytes);
static_assert(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES == kNonceBytes);
static_assert(crypto_aead_xchacha20poly1305_ietf_ABYTES == kModernTagBytes);

void PutLe(unsigned char* p, uint64_t value, std::size_t bytes) {
  // Writes little-endian; bits above `bytes` bytes are dropped.
  for (std::size_t i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint64_t GetLe(const unsigned char* p, std::size_t bytes) {
  uint64_t value = 0;
  for (std::size_t i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(p[i]) << (8 * i);
  return value;
}

// The header for `key`, with a fresh nonce.
void WriteHeader(unsigned char* h, const VaultKey& key) {
  std::copy(kMagic.begin(), kMagic.end(), h);
  PutLe(h + kVersionAt, kFormatVersion, 2);
  PutLe(h + kAlgAt, key.params.alg, 2);
  PutLe(h + kOpsAt, key.params.opslimit, 4);
  PutLe(h + kMemAt, key.params.memlimit, 8);
  std::copy(key.salt.begin(), key.salt.end(), h + kSaltAt);
  // Each seal draws a new random nonce, so resealing under the same key does not repeat one.
  randombytes_buf(h + kNonceAt, kNonceBytes);
}

}  // namespace

std::optional<ModernVaultHeader> ReadModernVaultHeader(std::span<const unsigned char> file) {
  if (file.size() < kModernHeaderBytes + kModernTagBytes) return std::nullopt;
  const unsigned char* h = file.data();
  if (!std::equal(kMagic.begin(), kMagic.end(), h)) return std::nullopt;
  if (GetLe(h + kVersionAt, 2) != kFormatVersion) return std::nullopt;
  ModernVaultHeader header;
  header.params.alg = static_cast<uint32_t>(GetLe(h + kAlgAt, 2));
  header.params.opslimit = GetLe(h + kOpsAt, 4);
  header.params.memlimit = GetLe(h + kMemAt, 8);
  std::copy(h + kSaltAt, h + kSaltAt + kSaltBytes, header.salt.begin());
  return header;
}

SecretBytes SealVault(const EntryList& list, const VaultKey& key) {
  EnsureSodium();
  // The stream is written between the header and the tag and encrypted where
  // it lies: one buffer, no plaintext copy.
  SecretBytes file = WriteVaultStream(list, kModernHeaderBytes, kModernTagBytes);
  unsigned char* header = file.data();
  unsigned char* text = header + kModernHeaderBytes;
  const std::size_t length = file.size() - kModernHeaderBytes - kModernTagBytes;
  WriteHeader(header, key);
  // Encrypts in place and writes the tag right after the ciphertext. The whole header is the
  // associated data, so changing its parameters, salt or nonce makes decryption fail.
  crypto_aead_xchacha20poly1305_ietf_encrypt_detached(text, text + length, nullptr, text, length,
                                                      header, kModernHeaderBytes, nullptr,
                                                      header + kNonceAt, key.key.data());
  return file;
}

std::span<unsigned char> UnsealVaultInPlace(std::span<unsigned char> file, const VaultKey& key) {
  EnsureSodium();
  // Passing this check also guarantees that the file holds at least header plus tag, so `length`
  // below cannot wrap.
  if (!ReadModernVaultHeader(file)) {
    // The caller's buffer is wiped before throwing, so a rejected file leaves none of its bytes
    // behind.
    Wipe(file.data(), file.size());
    throw VaultTamperedError();
  }
  unsigned char* header = file.data();
  unsigned char* text = header + kModernHeaderBytes;
  const std::size_t length = file.size() - kModernHeaderBytes - kModernTagBytes;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt_detached(text, nullptr, text, length,
                                                          text + length, header, kModernHeaderBytes,
                                                          header + kNonceAt, key.key.data()) != 0) {
    Wipe(file.data(), file.size());
    throw VaultTamperedError();
  }
  // The plaintext lies inside the caller's buffer, and the span stays usable only while that
  // buffer does.
  return file.subspan(kModernHeaderBytes, length);
}

}  // namespace pivra
