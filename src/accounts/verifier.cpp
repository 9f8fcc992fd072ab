/*
 * Makes and checks the classic password verifier. The MD5 hex text of the password is framed with
 * its length, Blowfish-encrypted block by block under the build's verifier key, and
 * Base64-encoded. Checking digests the typed password, decrypts the stored value and compares the
 * two without stopping at the first difference. The secret bytes in between are wiped after use.
 */
#include "accounts/verifier.h"

#include <nettle/blowfish.h>
#include <nettle/md5.h>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "accounts/ini_file.h"
#include "common/base64.h"
#include "common/secret.h"
#include "verifier_key_setting.h"

namespace pivra {
namespace {

// Blowfish takes keys of at most 56 bytes (448 bits); longer keys are cut to this length.
constexpr std::size_t kMaxKeyBytes = 56;
constexpr std::size_t kBlock = BLOWFISH_BLOCK_SIZE;
constexpr std::size_t kLengthField = 4;

// A Blowfish key schedule that is wiped when it goes out of scope.
class BlowfishKey {
 public:
  explicit BlowfishKey(std::string_view key) {
    // The key is cut before the empty check, so only a key with no bytes at all throws.
    key = key.substr(0, kMaxKeyBytes);
    if (key.empty()) throw std::invalid_argument("the verifier key is empty");
    // The result only flags weak keys; the schedule is set either way, and the
    // stored values depend on using it as it is.
    blowfish_set_key(&ctx_, key.size(), reinterpret_cast<const uint8_t*>(key.data()));
  }
  BlowfishKey(const BlowfishKey&) = delete;
  BlowfishKey& operator=(const BlowfishKey&) = delete;
  ~BlowfishKey() { Wipe(&ctx_, sizeof ctx_); }

  // The stored format reads each 4-byte half little-endian, while Nettle reads
  // them big-endian, so each half is reversed around the block operation.
  void EncryptInPlace(unsigned char* block) const {
    SwapHalves(block);
    blowfish_encrypt(&ctx_, kBlock, block, block);
    SwapHalves(block);
  }
  void DecryptInPlace(unsigned char* block) const {
    SwapHalves(block);
    blowfish_decrypt(&ctx_, kBlock, block, block);
    SwapHalves(block);
  }

 private:
  static void SwapHalves(unsigned char* block) {
    std::reverse(block, block + 4);
    std::reverse(block + 4, block + 8);
  }
  blowfish_ctx ctx_;
};

// Writes the two's-complement bytes lowest first: 5 gives 05 00 00 00.
void PutInt32Le(unsigned char* p, int32_t value) {
  const auto u = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(u >> (8 * i));
}

int32_t GetInt32Le(const unsigned char* p) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(p[i]) << (8 * i);
  return static_cast<int32_t>(u);
}

// Adding kBlock-1 before the integer division rounds up instead of down; 0 stays 0.
std::size_t RoundUpToBlock(std::size_t n) {
  return (n + kBlock - 1) / kBlock * kBlock;
}

// The MD5 digest of the password as 32 lowercase hexadecimal characters.
std::string DigestText(std::string_view password) {
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, password.size(), reinterpret_cast<const uint8_t*>(password.data()));
  unsigned char digest[MD5_DIGEST_SIZE];
  md5_digest(&ctx, sizeof digest, digest);
  Wipe(&ctx, sizeof ctx);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(std::size_t{2} * MD5_DIGEST_SIZE);
  for (unsigned char b : digest) {
    text.push_back(kHex[b >> 4]);
    text.push_back(kHex[b & 15]);
  }
  Wipe(digest, sizeof digest);
  return text;
}

// Byte-for-byte equality that does not stop at the first difference.
bool SameBytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

std::string_view VerifierKey() {
  // Caps the key at the 56 bytes BlowfishKey would use.
  constexpr std::size_t size = std::min(sizeof setting::kVerifierKey, kMaxKeyBytes);
  return {reinterpret_cast<const char*>(setting::kVerifierKey), size};
}

std::string EncryptText(std::string_view key, std::string_view text) {
  // The length is stored in a signed 32-bit field, so longer text cannot be framed.
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
    throw std::length_error("text too long for its length field");
  }
  const BlowfishKey cipher(key);
  // Zeros fill the rest of the frame. For a 32-character digest, 4+32=36 bytes round up to 40,
  // leaving four zero bytes.
  SecretBytes frame(RoundUpToBlock(kLengthField + text.size()), 0);
  PutInt32Le(frame.data(), static_cast<int32_t>(text.size()));
  std::copy(text.begin(), text.end(), frame.begin() + kLengthField);
  for (std::size_t at = 0; at < frame.size(); at += kBlock) cipher.EncryptInPlace(&frame[at]);
  return std::string(frame.begin(), frame.end());
}

std::optional<std::string> DecryptText(std::string_view key, std::string_view bytes) {
  const BlowfishKey cipher(key);
  // A short last block is completed with zeros and decrypted like the rest.
  SecretBytes plain(RoundUpToBlock(bytes.size()), 0);
  std::copy(bytes.begin(), bytes.end(), plain.begin());
  for (std::size_t at = 0; at < plain.size(); at += kBlock) cipher.DecryptInPlace(&plain[at]);
  // Empty input gives an empty buffer, which is too short for the length field.
  if (plain.size() < kLengthField) return std::nullopt;
  const int32_t length = GetInt32Le(plain.data());
  // A zero or negative length gives an empty text rather than nullopt. That text then fails to
  // match any 32-character digest.
  if (length <= 0) return std::string();
  // A length beyond the decrypted bytes means a different key or a damaged value.
  if (plain.size() - kLengthField < static_cast<std::size_t>(length)) return std::nullopt;
  const auto* text = reinterpret_cast<const char*>(plain.data() + kLengthField);
  return std::string(text, static_cast<std::size_t>(length));
}

std::string MakeVerifier(std::string_view password) {
  std::string digest = DigestText(password);
  // The 32-character digest encrypts to 40 bytes, which Base64 writes as 56 characters.
  std::string cipher = EncryptText(VerifierKey(), digest);
  WipeString(digest);
  return Base64Encode(cipher);
}

bool VerifyPassword(const Paths& paths, const std::string& user, std::string_view typed) {
  return VerifyStoredVerifier(IniFile::Load(paths.settings_file(user)), typed);
}

bool VerifyStoredVerifier(const IniFile& ini, std::string_view typed) {
  // When the section or key is missing, the fallback text goes through the same decode and
  // comparison as a stored value.
  const std::string stored = ini.ReadString("settings", "tux", "default value");
  std::string digest = DigestText(typed);
  std::optional<std::string> decrypted = DecryptText(VerifierKey(), Base64Decode(stored));
  // For the right password, both sides are the same 32-character hex text, and SameBytes checks
  // every byte either way.
  const bool right = decrypted.has_value() && SameBytes(*decrypted, digest);
  WipeString(digest);
  // Both digests are wiped before returning, whether or not they matched.
  if (decrypted.has_value()) WipeString(*decrypted);
  return right;
}

}  // namespace pivra
