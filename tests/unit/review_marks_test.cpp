#include "passwords/review_marks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/file_io.h"
#include "support/temp_dir.h"

namespace pivra {
namespace {

using test::ReadTestFile;
using test::TempDir;
using test::WriteTestFile;

std::string Hex(const std::string& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

// The entries of tools/pivra_review_marks.py's vectors.
TData Gmail() {
  TData d;
  d.servicio = "Gmail";
  d.usuario = "ana";
  d.email = "ana@example.com";
  d.password = "contraseña";
  d.creado = "14/12/2026";
  d.comentarios = "línea 1\nlínea 2";
  d.imagen = 2;
  return d;
}

TData Wifi() {
  TData d;
  d.servicio = "Wifi";
  d.password = "x";
  d.creado = "no es fecha";
  d.imagen = -1;
  return d;
}

Credentials ModernCredentials() {
  VaultKey key;
  for (unsigned char b = 0; b < 32; ++b) key.key.push_back(b);
  return Credentials::Modern(std::move(key));
}

EntryList ListOf(const std::vector<TData>& entries) {
  EntryList list;
  for (const TData& d : entries) list.Append(d);
  return list;
}

class ReviewMarksTest : public ::testing::Test {
 protected:
  TempDir dir_;
  std::string path_ = dir_.path() + "norevisar.dat";
};

// The file's bytes, keys and digests as tools/pivra_review_marks.py makes
// them with PyNaCl and hashlib, for a classic and a modern user.
TEST_F(ReviewMarksTest, TheFileIsTheIndependentWritersByteForByte) {
  const EntryList list = ListOf({Gmail(), Wifi()});
  ReviewMarks classic(path_, Credentials::Classic("clave"));
  classic.SetMarked(Wifi(), true);
  classic.SetMarked(Gmail(), true);
  classic.Store(list);
  EXPECT_EQ(Hex(ReadTestFile(path_)),
            "50495652414e4f52010002000000122bb0f2f14d2ea15d89ce19bd7be654eaef731f07935fc51627c131"
            "460a2df2117dd7a7fef27648efd50895d075e15a60c8dd95767ecbe510f88acbc404119a");
  struct stat st {};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  ReviewMarks modern(path_, ModernCredentials());
  EXPECT_EQ(modern.size(), 0u);  // the classic user's file is not under these keys
  modern.SetMarked(Gmail(), true);
  modern.Store(list);
  EXPECT_EQ(Hex(ReadTestFile(path_)),
            "50495652414e4f520100010000000a081b73762f544d8f661dbfac6de2534d5253105d6fdf52d769a6"
            "3f9c7104f90f8a25605eae315c1ffacd23f89fd3c2");
}

// Marks read back for the same entries under the same credentials; a change
// to any one field (the icon too) of an entry is another entry, unmarked.
TEST_F(ReviewMarksTest, EditingAnyFieldClearsTheMark) {
  const EntryList list = ListOf({Gmail(), Wifi(), Gmail()});
  ReviewMarks marks(path_, Credentials::Classic("clave"));
  marks.SetMarked(Gmail(), true);
  marks.Store(list);

  const ReviewMarks again(path_, Credentials::Classic("clave"));
  EXPECT_EQ(again.MarkedRows(list), (std::vector<bool>{true, false, true}));
  for (int k = 0; k <= kTextFieldCount; ++k) {
    TData edited = Gmail();
    if (k == kTextFieldCount) {
      edited.imagen = 3;
    } else {
      TextField(edited, k) += " ";
    }
    EXPECT_FALSE(again.IsMarked(edited)) << "field " << k;
  }
  EXPECT_TRUE(again.IsMarked(Gmail()));
  EXPECT_EQ(ReviewMarks(path_, Credentials::Classic("otra")).size(), 0u);
}

// Store keeps only the marks of entries still in the list; unmarking works;
// with no mark and no file nothing is written.
TEST_F(ReviewMarksTest, StoreForgetsEntriesThatAreGone) {
  ReviewMarks marks(path_, Credentials::Classic("clave"));
  marks.SetMarked(Wifi(), true);
  marks.Store(ListOf({Gmail()}));
  EXPECT_FALSE(fileio::Exists(path_));
  EXPECT_EQ(marks.size(), 0u);

  marks.SetMarked(Gmail(), true);
  marks.SetMarked(Wifi(), true);
  marks.SetMarked(Wifi(), true);
  EXPECT_EQ(marks.size(), 2u);
  marks.Store(ListOf({Wifi()}));
  EXPECT_EQ(ReviewMarks(path_, Credentials::Classic("clave")).size(), 1u);
  EXPECT_EQ(ReadTestFile(path_).size(), 14u + 16 + 32);

  marks.SetMarked(Wifi(), false);
  marks.Store(ListOf({Wifi()}));
  EXPECT_EQ(ReadTestFile(path_).size(), 14u + 32);  // an empty list of marks
  EXPECT_EQ(ReviewMarks(path_, Credentials::Classic("clave")).size(), 0u);
}

// A damaged or cut file holds no mark; one that cannot be read is an error,
// not an empty list that a later store would write over.
TEST_F(ReviewMarksTest, DamagedFilesHoldNoMarksUnreadableOnesThrow) {
  ReviewMarks marks(path_, Credentials::Classic("clave"));
  marks.SetMarked(Gmail(), true);
  marks.Store(ListOf({Gmail()}));
  const std::string good = ReadTestFile(path_);
  std::vector<std::string> bad = {good.substr(0, good.size() - 1), good + "x", "", "PIVRANOR"};
  for (const std::size_t at : {std::size_t{0}, std::size_t{8}, std::size_t{10}, std::size_t{20}}) {
    std::string changed = good;
    changed[at] = static_cast<char>(changed[at] ^ 1);
    bad.push_back(changed);
  }
  for (const std::string& bytes : bad) {
    WriteTestFile(path_, bytes);
    EXPECT_EQ(ReviewMarks(path_, Credentials::Classic("clave")).size(), 0u) << Hex(bytes);
  }
  fileio::DeleteFile(path_);
  fileio::MakeDirectory(path_);
  EXPECT_THROW(ReviewMarks(path_, Credentials::Classic("clave")), fileio::FileError);
}

}  // namespace
}  // namespace pivra
