// Reads tests/fixtures/cipher_vectors.txt, the known answers that
// tools/make_cipher_vectors.py computes with its own RC4 and SHA-1.
#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace pivra::test {

// One "keystream" line. The password is decoded from hex, and the other hex fields are kept as
// text for comparison.
struct KeystreamVector {
  std::string password;
  std::size_t length = 0;
  std::string sha256_hex;
  std::string first_hex;  // first 32 ciphertext bytes ("" when none)
  std::string last_hex;   // last 32 ciphertext bytes ("" when none)
};

struct VaultVector {
  std::string name;
  std::string password;
  std::string plain;
  std::string cipher;
};

// "-" stands for no bytes. Otherwise two hex digits make one byte, e.g. "0aff" gives 0x0a, 0xff. A
// trailing odd digit is dropped, and stoi throws on a pair that is not hex.
inline std::string FromHex(const std::string& hex) {
  if (hex == "-") return {};
  std::string out;
  for (std::size_t k = 0; k + 1 < hex.size(); k += 2) {
    out.push_back(static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16)));
  }
  return out;
}

// Lowercase digits, high nibble first: 0xA5 gives "a5".
inline std::string ToHex(const unsigned char* p, std::size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t k = 0; k < n; ++k) {
    out.push_back(kDigits[p[k] >> 4]);
    out.push_back(kDigits[p[k] & 15]);
  }
  return out;
}

// The plaintext of the keystream vectors: byte k is (k * 131 + 17) mod 256.
inline std::vector<unsigned char> PatternPlaintext(std::size_t length) {
  std::vector<unsigned char> out(length);
  // For example, k = 0 gives 17, k = 1 gives 148, and k = 2 gives 279 mod 256 = 23.
  for (std::size_t k = 0; k < length; ++k)
    out[k] = static_cast<unsigned char>((k * 131 + 17) % 256);
  return out;
}

class CipherVectors {
 public:
  CipherVectors() {
    // The fixture is found through SourcePath, and a missing file throws at construction. Each
    // line is split on whitespace, and lines whose first word is neither kind are skipped.
    std::ifstream in(SourcePath("tests/fixtures/cipher_vectors.txt"));
    if (!in) throw std::runtime_error("missing tests/fixtures/cipher_vectors.txt");
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      std::string kind;
      fields >> kind;
      if (kind == "keystream") {
        KeystreamVector v;
        std::string password_hex;
        fields >> password_hex >> v.length >> v.sha256_hex >> v.first_hex >> v.last_hex;
        v.password = FromHex(password_hex);
        // The hex fields arrive as "-" when there are no bytes; clearing them gives the "" that
        // the struct's comments promise.
        if (v.first_hex == "-") v.first_hex.clear();
        if (v.last_hex == "-") v.last_hex.clear();
        keystream_.push_back(v);
      } else if (kind == "vault") {
        VaultVector v;
        std::string password_hex, plain_hex, cipher_hex;
        fields >> v.name >> password_hex >> plain_hex >> cipher_hex;
        v.password = FromHex(password_hex);
        v.plain = FromHex(plain_hex);
        v.cipher = FromHex(cipher_hex);
        vaults_.push_back(v);
      }
    }
  }

  const std::vector<KeystreamVector>& keystream() const { return keystream_; }
  // A linear search by name: the first match wins, and an unknown name throws.
  const VaultVector& vault(const std::string& name) const {
    for (const VaultVector& v : vaults_) {
      if (v.name == name) return v;
    }
    throw std::runtime_error("no vault vector " + name);
  }

 private:
  std::vector<KeystreamVector> keystream_;
  std::vector<VaultVector> vaults_;
};

}  // namespace pivra::test
