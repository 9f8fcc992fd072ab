/*
 * Tests the password verifier: EncryptText and DecryptText are checked against known-answer
 * vectors read from a fixture file, MakeVerifier against stored verifier strings, and
 * VerifyPassword against settings files written into a temporary users folder. Each test pulls
 * only the fixture lines of its own kind through LoadVectors and decodes hex fields with FromHex.
 * Tests whose vectors depend on the verifier key skip unless VerifierKey() returns the key the
 * vectors were made with.
 */
#include "accounts/verifier.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "common/base64.h"
#include "common/file_io.h"
#include "support/temp_dir.h"

namespace pivra {
namespace {

using test::ReadTestFile;
using test::SourcePath;
using test::TempDir;
using test::WriteTestFile;

// One line of tests/fixtures/verifier_vectors.txt, made by
// tools/make_verifier_vectors.py with Python's hashlib and cryptography.
struct Vector {
  // First word of the fixture line; LoadVectors keeps a line only when this equals the requested
  // kind.
  std::string kind;
  // Remaining words in order; tests index them by position, e.g. for "encrypt" they are key hex,
  // text hex and expected Base64 cipher.
  std::vector<std::string> fields;
};

// "-" is the marker for an empty byte string; otherwise two hex digits per byte, and a lone
// trailing digit is dropped because the loop needs i + 1 < size, so "41424" gives "AB".
std::string FromHex(const std::string& hex) {
  if (hex == "-") return {};
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// Rereads the whole fixture on every call and throws when the file or the kind is missing, so a
// test can never pass by looping over zero vectors.
std::vector<Vector> LoadVectors(const std::string& kind) {
  std::ifstream in(SourcePath("tests/fixtures/verifier_vectors.txt"));
  if (!in) throw std::runtime_error("verifier vectors missing");
  std::vector<Vector> found;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    Vector v;
    words >> v.kind;
    if (v.kind != kind) continue;
    for (std::string w; words >> w;) v.fields.push_back(w);
    found.push_back(v);
  }
  if (found.empty()) throw std::runtime_error("no vectors of kind " + kind);
  return found;
}

bool ShippedKey() {
  return VerifierKey() == "kiwi_49";
}

TEST(Verifier, EncryptTextMatchesKnownAnswers) {
  for (const Vector& v : LoadVectors("encrypt")) {
    const std::string key = FromHex(v.fields[0]);
    const std::string text = FromHex(v.fields[1]);
    const std::string cipher = EncryptText(key, text);
    EXPECT_EQ(Base64Encode(cipher), v.fields[2]) << "text " << v.fields[1];
    EXPECT_EQ(DecryptText(key, cipher), text) << "text " << v.fields[1];
  }
}

TEST(Verifier, DecryptTextFollowsTheFrameRules) {
  for (const Vector& v : LoadVectors("decrypt")) {
    const std::optional<std::string> got = DecryptText(FromHex(v.fields[0]), FromHex(v.fields[1]));
    if (v.fields[2] == "FAIL") {
      EXPECT_FALSE(got.has_value()) << v.fields[1];
    } else {
      EXPECT_EQ(got, FromHex(v.fields[2])) << v.fields[1];
    }
  }
  // An empty cipher must fail even under a nonempty key, since it has no length field to read.
  EXPECT_FALSE(DecryptText("kiwi_49", "").has_value()) << "no bytes, no length field";
}

TEST(Verifier, OnlyTheFirst56KeyBytesCount) {
  std::string key;
  // Key bytes run 1 through 60, so every prefix length gives a different key.
  for (int i = 1; i <= 60; ++i) key.push_back(static_cast<char>(i));
  const std::string text = "0123456789abcdef0123456789abcdef";
  // Equal ciphers show that bytes 57 to 60 are ignored, while the 55-byte comparison below shows
  // that byte 56 still matters.
  EXPECT_EQ(EncryptText(key, text), EncryptText(key.substr(0, 56), text));
  EXPECT_NE(EncryptText(key, text), EncryptText(key.substr(0, 55), text));
  EXPECT_EQ(DecryptText(key, EncryptText(key.substr(0, 56), text)), text);
  EXPECT_LE(VerifierKey().size(), 56u);
}

TEST(Verifier, AnEmptyKeyIsRefused) {
  EXPECT_THROW(EncryptText("", "x"), std::invalid_argument);
  EXPECT_THROW(DecryptText("", "12345678"), std::invalid_argument);
}

TEST(Verifier, MakeVerifierMatchesKnownAnswers) {
  if (!ShippedKey()) GTEST_SKIP() << "vectors are for the shipped verifier key";
  for (const Vector& v : LoadVectors("verifier")) {
    const std::string stored = MakeVerifier(FromHex(v.fields[0]));
    EXPECT_EQ(stored, v.fields[1]) << "password " << v.fields[0];
    // 56 Base64 characters ending in "==" are 13 full groups plus one byte, so the stored verifier
    // decodes to 40 bytes.
    EXPECT_EQ(stored.size(), 56u);
    EXPECT_TRUE(stored.ends_with("=="));
  }
}

// A users folder with one user, "ana", whose data.ini holds `content`.
class VerifyPasswordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here also skips the test body, and the user folder is created only for tests that
    // run.
    if (!ShippedKey()) GTEST_SKIP() << "vectors are for the shipped verifier key";
    fileio::MakeDirectories(paths_.user_folder("ana"));
  }
  void WriteSettings(const std::string& content) {
    WriteTestFile(paths_.settings_file("ana"), content);
  }
  // Always checks user "ana"; the other-user case calls VerifyPassword directly.
  bool Verify(std::string_view typed) { return VerifyPassword(paths_, "ana", typed); }

  // Returns the stored text (second field) of the first vector whose decoded password matches, and
  // throws if none does.
  static std::string StoredFor(const std::string& kind, const std::string& password) {
    for (const Vector& v : LoadVectors(kind)) {
      if (FromHex(v.fields[0]) == password) return v.fields[1];
    }
    throw std::runtime_error("no vector for that password");
  }

  TempDir dir_;
  // Declared after dir_ so the temporary folder exists before Paths is built from its path.
  Paths paths_{dir_.path()};
};

TEST_F(VerifyPasswordTest, OnlyTheExactPasswordIsRight) {
  const std::string file = "[settings]\ntux=" + StoredFor("verifier", "secreto") + "\n";
  WriteSettings(file);
  EXPECT_TRUE(Verify("secreto"));
  for (std::string_view wrong : {"Secreto", "SECRETO", "", "secreto ", " secreto", "secret"}) {
    EXPECT_FALSE(Verify(wrong)) << "'" << wrong << "'";
  }
  // Comparing the file afterwards shows that verifying leaves data.ini byte-for-byte unchanged.
  EXPECT_EQ(ReadTestFile(paths_.settings_file("ana")), file) << "a check never writes";

  WriteSettings("[settings]\ntux=" + StoredFor("verifier", "contraseña€") + "\n");
  EXPECT_TRUE(Verify("contraseña€"));
  EXPECT_FALSE(Verify("contrasena€"));
}

TEST_F(VerifyPasswordTest, HandEditedFilesStillVerify) {
  const std::string v = StoredFor("verifier", "secreto");
  const std::string files[] = {
      "[SETTINGS]\nTUX=" + v + "\n",
      "  [settings]  \r\n\r\n\ttux =   " + v + "   \r\n",
      "[settings]\ntux=\"" + v + "\"\n",
      "[settings]\ntux='" + v + "'\n",
      "\xEF\xBB\xBF; made by hand\n[settings]\nother=1\ntux=" + v,
      "[other]\ntux=nothing\n[settings]\ntux=" + v + "\n",
      "[settings]\ntux=" + v.substr(0, 20) + " \t" + v.substr(20) + "\n",  // blanks inside
      "[settings]\ntux=" + v.substr(0, 54) + "\n",  // the padding is not needed
  };
  for (const std::string& file : files) {
    WriteSettings(file);
    EXPECT_TRUE(Verify("secreto")) << file;
  }
}

TEST_F(VerifyPasswordTest, AnythingElseIsAWrongPassword) {
  const std::string v = StoredFor("verifier", "secreto");
  const std::string files[] = {
      "",
      "[other]\ntux=" + v + "\n",
      "[settings]\nkey=" + v + "\n",
      "tux=" + v + "\n[settings]\n",  // before any section: dropped
      "[settings]\n;tux=" + v + "\n",
      "[settings]\ntux=\n",
      "[settings]\ntux=default value\n",
      "[settings]\ntux=!!!not base64!!!\n",
      "[settings]\ntux=" + v.substr(0, 40) + "\n",
      "[settings]\ntux=" + StoredFor("upper", "secreto") + "\n",  // uppercase digest text
      "[settings]\ntux=" + StoredFor("verifier", "Secreto") + "\n",
  };
  for (const std::string& file : files) {
    WriteSettings(file);
    EXPECT_FALSE(Verify("secreto")) << file;
  }
}

TEST_F(VerifyPasswordTest, AMissingFileOrUserIsAWrongPassword) {
  EXPECT_FALSE(Verify("secreto"));
  EXPECT_FALSE(VerifyPassword(paths_, "nobody", "secreto"));
}

TEST_F(VerifyPasswordTest, AnUnreadableFileIsAnErrorNotAWrongPassword) {
  // A directory at the data.ini path makes reading fail with EISDIR, which must surface as a
  // FileError instead of the false that a missing file gives.
  ASSERT_EQ(::mkdir(paths_.settings_file("ana").c_str(), 0700), 0);
  try {
    Verify("secreto");
    ADD_FAILURE() << "an unreadable data.ini must be reported";
  } catch (const fileio::FileError& e) {
    EXPECT_EQ(e.code(), EISDIR);
  }
}

}  // namespace
}  // namespace pivra
