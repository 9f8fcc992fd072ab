// The modern form of a user: key derivation, data.ini, the sealed vault file,
// checked against the known answers of tools/make_modern_vectors.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "accounts/account_store.h"
#include "accounts/modern_settings.h"
#include "accounts/user_unlock.h"
#include "accounts/verifier.h"
#include "common/file_io.h"
#include "modern_vectors.h"
#include "support/temp_dir.h"
#include "vault/modern_vault.h"
#include "vault/vault_codec.h"
#include "vault/vault_stream.h"

namespace pivra {
namespace {

using test::KdfVector;
using test::ModernVaultVector;
using test::ModernVectors;
using test::TempDir;
using test::WriteTestFile;

// Copies exactly N bytes; a wrong size records a failure but still returns, zero-padded or cut, so
// the test goes on to report more.
template <std::size_t N>
std::array<unsigned char, N> Array(const std::string& bytes) {
  std::array<unsigned char, N> out{};
  EXPECT_EQ(bytes.size(), N);
  std::copy_n(bytes.begin(), std::min(N, bytes.size()), out.begin());
  return out;
}

std::string Str(const unsigned char* p, std::size_t n) {
  return std::string(reinterpret_cast<const char*>(p), n);
}

// Builds the vault key from a kdf vector's precomputed vault_key rather than running the
// derivation; the vault and kdf vectors must agree on password, salt, ops and mem. Throws when
// none matches, which stops the test.
VaultKey KeyOf(const ModernVaultVector& v, const ModernVectors& vectors) {
  for (const KdfVector& k : vectors.kdf()) {
    if (k.password == v.password && k.salt == v.salt && k.ops == v.ops && k.mem == v.mem) {
      VaultKey key;
      key.params = KdfParams{kArgon2id13, k.ops, k.mem};
      key.salt = Array<kSaltBytes>(k.salt);
      key.key.assign(k.vault_key.begin(), k.vault_key.end());
      return key;
    }
  }
  throw std::runtime_error("no kdf vector for vault " + v.name);
}

// Sized first to the byte count, then filled by copy.
SecretPages Pages(const std::string& bytes) {
  SecretPages pages(bytes.size());
  std::copy(bytes.begin(), bytes.end(), pages.data());
  return pages;
}

// Unseals a copy of `file`; the plain stream, or the error's message.
std::string UnsealCopy(std::string file, const VaultKey& key) {
  try {
    std::span<unsigned char> bytes(reinterpret_cast<unsigned char*>(file.data()), file.size());
    const std::span<unsigned char> plain = UnsealVaultInPlace(bytes, key);
    return "plain:" + Str(plain.data(), plain.size());
  } catch (const VaultTamperedError& e) {
    return e.what();
  }
}

class ModernFormTest : public ::testing::Test {
 protected:
  // Loaded from the fixture file when each test starts; a missing file throws there.
  ModernVectors vectors_;
};

TEST_F(ModernFormTest, KeysAndCheckValuesMatchTheIndependentDerivation) {
  // At least five vectors, so several passwords and parameter sets are covered.
  ASSERT_GE(vectors_.kdf().size(), 5u);
  for (const KdfVector& v : vectors_.kdf()) {
    SCOPED_TRACE(v.password + " ops " + std::to_string(v.ops) + " mem " + std::to_string(v.mem));
    const DerivedKeys keys =
        DeriveKeys(v.password, KdfParams{kArgon2id13, v.ops, v.mem}, Array<kSaltBytes>(v.salt));
    EXPECT_EQ(Str(keys.vault.key.data(), keys.vault.key.size()), v.vault_key);
    EXPECT_EQ(Str(keys.check.data(), keys.check.size()), v.check);
    EXPECT_EQ(keys.vault.params.opslimit, v.ops);
    EXPECT_EQ(Str(keys.vault.salt.data(), kSaltBytes), v.salt);
  }
}

TEST_F(ModernFormTest, OnlyArgon2idWithinBoundsIsRun) {
  EXPECT_TRUE(KdfParamsAccepted(DefaultKdfParams()));
  EXPECT_EQ(DefaultKdfParams().alg, kArgon2id13);
  struct Case {
    KdfParams params;
    bool accepted;
  };
  // One pass over 8192 is accepted while 8191 is not; zero passes and algorithm 1 are refused too.
  // None of these is beyond the ceiling, so their refusal is not the "damaged" one.
  const Case cases[] = {
      {{kArgon2id13, 1, 8192}, true},
      {{1, 3, 1 << 20}, false},  // Argon2i
      {{kArgon2id13, 0, 1 << 20}, false},
      {{kArgon2id13, 3, 8191}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.params.alg) + "/" + std::to_string(c.params.opslimit) + "/" +
                 std::to_string(c.params.memlimit));
    EXPECT_EQ(KdfParamsAccepted(c.params), c.accepted);
    EXPECT_FALSE(KdfParamsBeyondCeiling(c.params));
    if (!c.accepted) {
      EXPECT_THROW(DeriveKeys("x", c.params, Salt{}), KeyDerivationError);
    }
  }
  // Two fresh salts differ, so each new user gets its own.
  EXPECT_NE(NewSalt(), NewSalt());
}

// The ceiling: 12 passes (four times the 3 new users get) and 1 GiB, the same
// everywhere. Beyond it nothing runs: the refusal comes at once, where a run
// of 32 passes over 4 GiB would take minutes.
TEST_F(ModernFormTest, ParametersBeyondTheCeilingAreRefusedBeforeAnyDerivation) {
  constexpr uint64_t kGiB = uint64_t{1} << 30;
  // Checks the arithmetic of the comment above: the default is 3 passes, and 3 * 4 = 12.
  EXPECT_EQ(DefaultKdfParams().opslimit * 4, 12u);
  const struct {
    KdfParams params;
    bool beyond;
  } cases[] = {
      {{kArgon2id13, 12, kGiB}, false},  // at the ceiling
      {{kArgon2id13, 13, 1 << 20}, true},
      {{kArgon2id13, 3, kGiB + 1}, true},
      {{kArgon2id13, 32, 4 * kGiB}, true},  // what a damaged file asked for
      {{kArgon2id13, UINT64_MAX, UINT64_MAX}, true},
      {{1, 1000, 1 << 20}, true},  // another algorithm, and too many passes
  };
  const std::string damaged =
      "Los parámetros de la clave de este usuario parecen dañados: piden más de 12 pasadas o "
      "más de 1 GiB de memoria, y Pivra no los usa. No se comprobó la clave.";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.params.opslimit) + "/" + std::to_string(c.params.memlimit));
    EXPECT_EQ(KdfParamsBeyondCeiling(c.params), c.beyond);
    // For every case here, beyond the ceiling means not accepted, and within it means accepted.
    EXPECT_EQ(KdfParamsAccepted(c.params), !c.beyond);
    // The case at the ceiling is not derived: it would run a full 1 GiB derivation.
    if (!c.beyond) continue;
    try {
      DeriveKeys("x", c.params, Salt{});
      ADD_FAILURE() << "derived";
    } catch (const KeyDerivationError& e) {
      // The exact text, the same for each case, whichever limit was passed.
      EXPECT_EQ(e.what(), damaged);
    }
  }
}

TEST_F(ModernFormTest, ADataIniBeyondTheCeilingIsReportedAsDamaged) {
  TempDir dir;
  const Paths paths(dir.path());
  fileio::MakeDirectories(paths.user_folder("ana"));
  std::string ini = vectors_.ini();
  for (const auto& [key, value] :
       {std::pair<std::string, std::string>{"opslimit", "32"}, {"memlimit", "4294967296"}}) {
    // Finds "\nkey=" and skips the newline, the key and "=", hence key.size() + 2; for
    // "\nopslimit=3\n" `at` lands on "3", and the value up to the next newline becomes "32".
    const std::size_t at = ini.find("\n" + key + "=") + key.size() + 2;
    ini.replace(at, ini.find('\n', at) - at, value);
  }
  WriteTestFile(paths.settings_file("ana"), ini);
  try {
    // Unlock throws here instead of returning nullopt, so damaged limits are told apart from a
    // wrong password.
    UnlockUser(paths, "ana", vectors_.ini_password());
    ADD_FAILURE() << "unlocked";
  } catch (const KeyDerivationError& e) {
    EXPECT_NE(std::string(e.what()).find("parecen dañados"), std::string::npos) << e.what();
  }
}

TEST_F(ModernFormTest, DataIniIsWrittenAndReadAsTheIndependentWriterDoes) {
  const KdfVector& v = vectors_.kdf()[0];
  ASSERT_EQ(vectors_.ini_password(), v.password);
  const ModernSettings settings{KdfParams{kArgon2id13, v.ops, v.mem}, Array<kSaltBytes>(v.salt),
                                Array<kCheckBytes>(v.check)};
  // The written data.ini must match the Python writer's byte for byte.
  EXPECT_EQ(ModernSettingsIni(settings).Serialize(), vectors_.ini());

  const IniFile ini = IniFile::Parse(vectors_.ini());
  EXPECT_EQ(FormOf(ini), UserForm::kModern);
  // A modern data.ini has no tux key, so the default "none" comes back.
  EXPECT_EQ(ini.ReadString("settings", "tux", "none"), "none");
  const std::optional<ModernSettings> read = ReadModernSettings(ini);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->params, settings.params);
  EXPECT_EQ(read->salt, settings.salt);
  EXPECT_EQ(read->check, settings.check);

  // A settings file with only a tux verifier, or an empty one, is classic.
  EXPECT_EQ(FormOf(IniFile::Parse("[settings]\ntux=" + MakeVerifier("x") + "\n")),
            UserForm::kClassic);
  EXPECT_EQ(FormOf(IniFile()), UserForm::kClassic);
  // A tux added by hand does not make a modern user classic again.
  EXPECT_EQ(FormOf(IniFile::Parse(vectors_.ini() + "tux=" + MakeVerifier("x") + "\n")),
            UserForm::kModern);
}

TEST_F(ModernFormTest, UnlockGivesTheVaultKeyForTheRightPasswordOnly) {
  TempDir dir;
  const Paths paths(dir.path());
  fileio::MakeDirectories(paths.user_folder("ana"));
  WriteTestFile(paths.settings_file("ana"), vectors_.ini());
  const KdfVector& v = vectors_.kdf()[0];

  const std::optional<Credentials> right = UnlockUser(paths, "ana", v.password);
  ASSERT_TRUE(right.has_value());
  ASSERT_TRUE(right->modern());
  // A modern user's credentials carry the derived key, not the password.
  EXPECT_TRUE(right->password().empty());
  EXPECT_EQ(Str(right->key().key.data(), right->key().key.size()), v.vault_key);
  EXPECT_EQ(UserFormOf(paths, "ana"), UserForm::kModern);
  // An earlier installation's check finds no tux: wrong, whatever is typed.
  EXPECT_FALSE(VerifyPassword(paths, "ana", v.password));

  for (const std::string& wrong : {std::string(), std::string("x"), v.password + " ",
                                   std::string("CONTRASE\xc3\xb1"
                                               "a\xe2\x82\xac")}) {
    // The empty string, a single letter and the right password with a trailing space are all
    // refused.
    EXPECT_FALSE(UnlockUser(paths, "ana", wrong).has_value()) << wrong;
  }

  // A classic user: the old verifier, and the password handed on as it is.
  WriteTestFile(paths.settings_file("ana"), "[settings]\ntux=" + MakeVerifier("clave") + "\n");
  const std::optional<Credentials> classic = UnlockUser(paths, "ana", "clave");
  ASSERT_TRUE(classic.has_value());
  EXPECT_FALSE(classic->modern());
  EXPECT_EQ(classic->password().view(), "clave");
  // The classic check is case sensitive: "Clave" fails where "clave" opened.
  EXPECT_FALSE(UnlockUser(paths, "ana", "Clave").has_value());
}

TEST_F(ModernFormTest, DamagedModernSettingsVerifyNoPassword) {
  TempDir dir;
  const Paths paths(dir.path());
  fileio::MakeDirectories(paths.user_folder("ana"));
  const std::string good = vectors_.ini();
  auto replaced = [&](const std::string& key, const std::string& line) {
    std::string ini = good;
    // The +1 skips only the newline, so the whole line is replaced, key name included; "nocheck=1"
    // thus removes the check key.
    const std::size_t at = ini.find("\n" + key + "=") + 1;
    const std::size_t end = ini.find('\n', at);
    return ini.replace(at, end - at, line);
  };
  const std::string cases[] = {
      replaced("kdf", "kdf=scrypt"),
      replaced("opslimit", "opslimit=0"),
      replaced("opslimit", "opslimit=3x"),
      replaced("memlimit", "memlimit="),
      replaced("salt", "salt=AAECAwQFBgcICQoLDA0O"),  // 15 bytes
      replaced("check", "check=AAAA"),
      replaced("check", "nocheck=1"),
  };
  for (const std::string& ini : cases) {
    SCOPED_TRACE(ini);
    WriteTestFile(paths.settings_file("ana"), ini);
    // Still read as a modern user, so no damaged line falls back to the classic check.
    EXPECT_EQ(UserFormOf(paths, "ana"), UserForm::kModern);
    // These lines are not beyond the ceiling: unlock gives nullopt rather than throwing, as a
    // wrong password would.
    EXPECT_FALSE(UnlockUser(paths, "ana", vectors_.ini_password()).has_value());
  }
}

TEST_F(ModernFormTest, TheIndependentWritersVaultsOpenWithTheKey) {
  for (const char* name : {"empty", "two_rows"}) {
    SCOPED_TRACE(name);
    const ModernVaultVector& v = vectors_.vault(name);
    const VaultKey key = KeyOf(v, vectors_);
    EXPECT_EQ(UnsealCopy(v.file, key), "plain:" + v.stream);

    // The header is read without the key, so its parameters and salt are checked against the
    // vector's.
    const auto header = ReadModernVaultHeader(
        {reinterpret_cast<const unsigned char*>(v.file.data()), v.file.size()});
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->params, key.params);
    EXPECT_EQ(header->salt, key.salt);
  }

  // Through the codec the store uses: the rows as the writer laid them out.
  const ModernVaultVector& v = vectors_.vault("two_rows");
  const VaultCodec codec(Credentials::Modern(KeyOf(v, vectors_)));
  SecretPages pages = Pages(v.file);
  EntryList list;
  // The codec unseals and parses in one call, using the key from the modern credentials.
  codec.ReadInto(pages, list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.entry(0).servicio, "Gmail");
  EXPECT_EQ(list.entry(0).password, "clave \xc3\xb1");
  EXPECT_EQ(list.entry(0).comentarios, "l\xc3\xadnea 1\nl\xc3\xadnea 2");
  EXPECT_EQ(list.entry(0).imagen, 2);
  EXPECT_EQ(list.entry(1).respuesta, "Azul");
  EXPECT_EQ(list.entry(1).imagen, 30);
  // The row's selected flag is carried in the stream, apart from the entry's own fields.
  EXPECT_TRUE(list.row(1).selected);
}

TEST_F(ModernFormTest, SealingLaysOutTheHeaderAndTakesAFreshNonceEachTime) {
  const ModernVaultVector& v = vectors_.vault("two_rows");
  const VaultKey key = KeyOf(v, vectors_);
  EntryList list;
  ReadVaultStream({reinterpret_cast<const unsigned char*>(v.stream.data()), v.stream.size()}, list);
  const SecretBytes first = SealVault(list, key);
  const SecretBytes second = SealVault(list, key);
  const std::string a = Str(first.data(), first.size());
  const std::string b = Str(second.data(), second.size());
  // Same length as the Python file: header, nonce and sealed data are the same sizes.
  ASSERT_EQ(a.size(), v.file.size());
  // Magic, version, algorithm, limits and salt as the independent writer
  // wrote them; then the nonce, which differs at every save.
  EXPECT_EQ(a.substr(0, 40), v.file.substr(0, 40));
  // Bytes 40 to 63 are the 24-byte nonce.
  EXPECT_NE(a.substr(40, 24), b.substr(40, 24));
  // From byte 64 on the sealed bytes differ as well, since each seal uses its own nonce.
  EXPECT_NE(a.substr(64), b.substr(64));
  EXPECT_EQ(UnsealCopy(a, key), "plain:" + v.stream);
  EXPECT_EQ(UnsealCopy(b, key), "plain:" + v.stream);

  // The classic form through the same codec is today's RC4 vault.
  const VaultCodec classic(Credentials::Classic("clave"));
  EXPECT_FALSE(classic.modern());
  // The classic codec names the vst.datc file; the modern backup lies in bak and ends in .datx.
  EXPECT_EQ(classic.VaultFile(Paths("/x/"), "ana"), "/x/Pivra_config/users/ana/vst.datc");
  EXPECT_EQ(
      VaultCodec(Credentials::Modern(KeyOf(v, vectors_))).BackupVaultFile(Paths("/x/"), "ana"),
      "/x/Pivra_config/users/ana/bak/vst.datx");
}

TEST_F(ModernFormTest, EveryChangedByteFailsAuthentication) {
  const std::string tampered(kVaultTampered);
  for (const char* name : {"empty", "two_rows"}) {
    const ModernVaultVector& v = vectors_.vault(name);
    const VaultKey key = KeyOf(v, vectors_);
    int failed = 0;
    for (std::size_t at = 0; at < v.file.size(); ++at) {
      // Flips the lowest and the highest bit of every byte, header included.
      for (unsigned char flip : {0x01, 0x80}) {
        std::string changed = v.file;
        changed[at] = static_cast<char>(changed[at] ^ flip);
        const std::string result = UnsealCopy(changed, key);
        EXPECT_EQ(result, tampered) << name << " byte " << at << " flipped by " << int(flip);
        // Adds 1 for each flip that failed as tampered; a file of n bytes must reach 2n.
        failed += result == tampered;
      }
    }
    EXPECT_EQ(failed, static_cast<int>(2 * v.file.size()));
    // Cut short anywhere, or grown by a byte.
    for (std::size_t size = 0; size < v.file.size(); ++size) {
      // Every shorter length, down to an empty file, is refused the same way.
      EXPECT_EQ(UnsealCopy(v.file.substr(0, size), key), tampered) << name << " cut to " << size;
    }
    EXPECT_EQ(UnsealCopy(v.file + '\0', key), tampered);
    // Another key: the other salt's.
    VaultKey other = key;
    // One bit changed in the key is enough to fail.
    other.key[0] ^= 1;
    EXPECT_EQ(UnsealCopy(v.file, other), tampered);
  }
}

TEST_F(ModernFormTest, ATamperedVaultIsReadLikeAStreamError) {
  const ModernVaultVector& v = vectors_.vault("two_rows");
  const VaultCodec codec(Credentials::Modern(KeyOf(v, vectors_)));
  std::string changed = v.file;
  // Flips a single bit of byte 100.
  changed[100] ^= 4;
  SecretPages pages = Pages(changed);
  EntryList list;
  // The list starts with one entry, to show that a failed read leaves it empty and not half
  // filled.
  list.Append(TData{});
  try {
    codec.ReadInto(pages, list);
    FAIL() << "read a changed vault";
  } catch (const VaultStreamError& e) {
    // Through the codec the tamper error comes out as a VaultStreamError with this message.
    EXPECT_STREQ(e.what(),
                 "La base de datos fue modificada o est\xc3\xa1 da\xc3\xb1"
                 "ada; no se abri\xc3\xb3.");
  }
  EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace pivra
