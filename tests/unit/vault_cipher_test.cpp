/*
 * Checks the vault cipher against stored vectors from CipherVectors. Each recorded length of
 * patterned plaintext must encrypt to the recorded SHA-256, first bytes and last bytes, and must
 * decrypt back to its input. Whole vault streams are compared byte for byte, the in-place
 * transforms are held to the same answers, and the password is shown to act as the key byte for
 * byte.
 */
#include "vault/vault_cipher.h"

#include <gtest/gtest.h>
#include <nettle/sha2.h>

#include <span>
#include <string>
#include <vector>

#include "cipher_vectors.h"

namespace pivra {
namespace {

using test::CipherVectors;
using test::PatternPlaintext;
using test::ToHex;

// Uses Nettle's SHA-256 over the whole ciphertext and hex-encodes the 32-byte digest, so a vector
// can check thousands of bytes through one short string.
std::string Sha256Hex(const SecretBytes& bytes) {
  sha256_ctx ctx;
  sha256_init(&ctx);
  sha256_update(&ctx, bytes.size(), bytes.data());
  uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&ctx, sizeof digest, digest);
  return ToHex(digest, sizeof digest);
}

// Reinterprets the string's chars as unsigned bytes without copying; the span is valid only while
// s lives unchanged.
std::span<const unsigned char> Bytes(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// Lengths 0 to 24581 (three chunks and a bit), ASCII, non-ASCII and empty
// passwords, against the independent script's answers; each one also decrypts
// back to its plaintext.
TEST(VaultCipher, MatchesIndependentVectorsAndRoundTrips) {
  CipherVectors vectors;
  // Makes sure vectors actually loaded, since an empty list would let the loop pass having checked
  // nothing.
  ASSERT_GE(vectors.keystream().size(), 10u);
  for (const test::KeystreamVector& v : vectors.keystream()) {
    SCOPED_TRACE("length " + std::to_string(v.length) + ", password of " +
                 std::to_string(v.password.size()) + " bytes");
    const std::vector<unsigned char> plain = PatternPlaintext(v.length);
    const SecretBytes encrypted = EncryptVault(plain, v.password);
    // Ciphertext length must equal plaintext length, so the output carries no header, tag or
    // padding.
    ASSERT_EQ(encrypted.size(), v.length);
    EXPECT_EQ(Sha256Hex(encrypted), v.sha256_hex);
    // Caps the compared head and tail at 32 bytes: for length 0 both are empty strings, and for
    // length 10 head and tail are the same 10 bytes.
    const std::size_t edge = std::min<std::size_t>(32, v.length);
    EXPECT_EQ(ToHex(encrypted.data(), edge), v.first_hex);
    EXPECT_EQ(ToHex(encrypted.data() + v.length - edge, edge), v.last_hex);

    const SecretBytes decrypted = DecryptVault(encrypted, v.password);
    // The four-iterator std::equal also fails when the lengths differ.
    EXPECT_TRUE(std::equal(decrypted.begin(), decrypted.end(), plain.begin(), plain.end()));
  }
}

TEST(VaultCipher, EncryptsWholeVaultStreamsAsTheScriptDoes) {
  CipherVectors vectors;
  for (const char* name : {"empty", "two_rows", "backup_rows", "empty_other_password"}) {
    SCOPED_TRACE(name);
    const test::VaultVector& v = vectors.vault(name);
    const SecretBytes encrypted = EncryptVault(Bytes(v.plain), v.password);
    EXPECT_EQ(std::string(encrypted.begin(), encrypted.end()), v.cipher);
    const SecretBytes decrypted = DecryptVault(Bytes(v.cipher), v.password);
    EXPECT_EQ(std::string(decrypted.begin(), decrypted.end()), v.plain);
  }
}

// The in-place transforms, the ones opening and saving use, give the script's
// answers too, at every length (chunk edges included) and for whole vaults.
TEST(VaultCipher, InPlaceMatchesIndependentVectors) {
  CipherVectors vectors;
  for (const test::KeystreamVector& v : vectors.keystream()) {
    SCOPED_TRACE("length " + std::to_string(v.length));
    const std::vector<unsigned char> plain = PatternPlaintext(v.length);
    SecretBytes bytes(plain.begin(), plain.end());
    EncryptVaultInPlace(bytes, v.password);
    EXPECT_EQ(Sha256Hex(bytes), v.sha256_hex);
    const std::size_t edge = std::min<std::size_t>(32, v.length);
    EXPECT_EQ(ToHex(bytes.data(), edge), v.first_hex);
    DecryptVaultInPlace(bytes, v.password);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), plain.begin(), plain.end()));
  }
  for (const char* name : {"empty", "two_rows", "backup_rows"}) {
    SCOPED_TRACE(name);
    const test::VaultVector& v = vectors.vault(name);
    std::string bytes = v.plain;
    // The span aliases the string's own buffer, so the in-place calls rewrite bytes and the later
    // string comparisons see the result.
    const std::span<unsigned char> span(reinterpret_cast<unsigned char*>(bytes.data()),
                                        bytes.size());
    EncryptVaultInPlace(span, v.password);
    EXPECT_EQ(bytes, v.cipher);
    DecryptVaultInPlace(span, v.password);
    EXPECT_EQ(bytes, v.plain);
  }
}

// The key is the password's bytes as given: one byte more, or another
// spelling of the same letters, is another key.
TEST(VaultCipher, KeyIsThePasswordBytesExactly) {
  const std::vector<unsigned char> plain = PatternPlaintext(64);
  // The literal is split so the 'a' is not read as part of the \xb1 hex escape; the two UTF-8
  // bytes spell a precomposed n with tilde, while the next password spells n followed by a
  // combining tilde.
  const SecretBytes composed = EncryptVault(plain,
                                            "contrase\xc3\xb1"
                                            "a");
  const SecretBytes decomposed = EncryptVault(plain,
                                              "contrasen\xcc\x83"
                                              "a");
  const SecretBytes trailing_blank = EncryptVault(plain,
                                                  "contrase\xc3\xb1"
                                                  "a ");
  EXPECT_NE(composed, decomposed);
  EXPECT_NE(composed, trailing_blank);
  // Encrypting twice with the same bytes gives equal output, so this call is deterministic for a
  // given password and plaintext.
  EXPECT_EQ(composed, EncryptVault(plain,
                                   "contrase\xc3\xb1"
                                   "a"));
}

}  // namespace
}  // namespace pivra
