// Reads tests/fixtures/modern_vectors.txt, the known answers for the modern
// form that tools/make_modern_vectors.py computes with python3-nacl and
// hashlib (nothing of the C++ code).
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cipher_vectors.h"
#include "support/temp_dir.h"

namespace pivra::test {

// One "kdf" line of the fixture: every byte field is stored after FromHex.
struct KdfVector {
  std::string password;
  uint64_t ops = 0;
  uint64_t mem = 0;
  std::string salt;
  std::string vault_key;
  std::string check;
};

// One "vault" line; the nonce is kept but the tests shown read only the header and the file.
struct ModernVaultVector {
  std::string name;
  std::string password;
  uint64_t ops = 0;
  uint64_t mem = 0;
  std::string salt;
  std::string nonce;
  std::string stream;  // the vault stream inside
  std::string file;    // the whole vst.datx
};

class ModernVectors {
 public:
  // Reads line by line; the first word of each line picks the kind, and lines of any other kind
  // are skipped. A kdf line gives password, ops, mem, salt, vault key and check; a vault line
  // gives name, password, ops, mem, salt, nonce, stream and file. A later "ini" line replaces an
  // earlier one.
  ModernVectors() {
    std::ifstream in(SourcePath("tests/fixtures/modern_vectors.txt"));
    if (!in) throw std::runtime_error("missing tests/fixtures/modern_vectors.txt");
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      std::string kind, a, b, c, d, e, f, g;
      fields >> kind;
      if (kind == "kdf") {
        KdfVector v;
        fields >> a >> v.ops >> v.mem >> b >> c >> d;
        v.password = FromHex(a);
        v.salt = FromHex(b);
        v.vault_key = FromHex(c);
        v.check = FromHex(d);
        kdf_.push_back(v);
      } else if (kind == "ini") {
        fields >> a >> b;
        ini_password_ = FromHex(a);
        ini_ = FromHex(b);
      } else if (kind == "vault") {
        ModernVaultVector v;
        fields >> v.name >> a >> v.ops >> v.mem >> b >> c >> d >> e;
        v.password = FromHex(a);
        v.salt = FromHex(b);
        v.nonce = FromHex(c);
        v.stream = FromHex(d);
        v.file = FromHex(e);
        vaults_.push_back(v);
      }
    }
  }

  const std::vector<KdfVector>& kdf() const { return kdf_; }
  // data.ini for the first kdf vector's password, parameters and salt.
  const std::string& ini() const { return ini_; }
  const std::string& ini_password() const { return ini_password_; }
  // Returns the first vector with that name; a missing name throws.
  const ModernVaultVector& vault(const std::string& name) const {
    for (const ModernVaultVector& v : vaults_) {
      if (v.name == name) return v;
    }
    throw std::runtime_error("no modern vault vector " + name);
  }

 private:
  std::vector<KdfVector> kdf_;
  std::string ini_;
  std::string ini_password_;
  std::vector<ModernVaultVector> vaults_;
};

}  // namespace pivra::test
