#include "vault/version_records.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "support/temp_dir.h"

namespace pivra {
namespace {

using test::ReadTestFile;
using test::TempDir;
using test::WriteTestFile;

VersionId Id(unsigned char n) {
  VersionId id{};
  id.fill(n);
  return id;
}

EntryDigest Digest(unsigned char n) {
  EntryDigest d{};
  d.fill(n);
  return d;
}

KnownVersion Version(unsigned char id, std::vector<unsigned char> entries) {
  KnownVersion v{Id(id), {}};
  for (unsigned char e : entries) v.entries.push_back(Digest(e));
  return v;
}

std::vector<EntryDigest> Digests(std::vector<unsigned char> entries) {
  return Version(0, std::move(entries)).entries;
}

std::string Hex(const VersionId& id) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : id) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

class VersionRecordsTest : public ::testing::Test {
 protected:
  VersionRecordsTest() { fileio::MakeDirectories(folder_); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names = fileio::NamesIn(folder_);
    std::sort(names.begin(), names.end());
    return names;
  }
  void MakeOld(const VersionId& id) const {
    const std::string path = folder_ + "/vst-" + Hex(id) + ".rec";
    const utimbuf times{std::time(nullptr) - 7200, std::time(nullptr) - 7200};
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
  }

  TempDir dir_;
  std::string folder_ = dir_.path() + "bak";
  VersionRecords records_{folder_, Credentials::Classic("clave")};
};

// BLAKE2b with 16 bytes of output, from Python's hashlib.blake2b(digest_size=16).
TEST(VersionIdTest, IsTheFilesUnkeyedBlake2bOf16Bytes) {
  const std::string abc = "abc";
  EXPECT_EQ(Hex(VersionIdOf({reinterpret_cast<const unsigned char*>(abc.data()), abc.size()})),
            "cf4ab791c62b8d2b2109c90275287816");
  EXPECT_EQ(Hex(VersionIdOf({})), "cae66941d9efbd404e4d88758ea67670");
}

// The record's bytes laid out by hand; it opens only under the same keys,
// and a changed byte or a cut makes it no record at all.
TEST_F(VersionRecordsTest, ARecordReadsBackOnlyWholeAndUnderItsOwnKeys) {
  records_.Write(Id(7), {Version(1, {0xA1, 0xA2}), Version(2, {})});
  ASSERT_EQ(Names(), (std::vector<std::string>{"vst-" + Hex(Id(7)) + ".rec"}));
  const std::string path = folder_ + "/" + Names()[0];
  const std::string bytes = ReadTestFile(path);
  std::string expected = std::string("PIVRAREC") + '\x01' + '\0' + '\x02' + '\0';
  expected += std::string(16, '\x01') + std::string("\x02\0\0\0", 4) + std::string(16, '\xA1') +
              std::string(16, '\xA2');
  expected += std::string(16, '\x02') + std::string(4, '\0');
  ASSERT_EQ(bytes.size(), expected.size() + 32);
  EXPECT_EQ(bytes.substr(0, expected.size()), expected);
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  const std::vector<KnownVersion> parents = records_.ParentsOf(Id(7));
  ASSERT_EQ(parents.size(), 2u);
  EXPECT_EQ(parents[0].id, Id(1));
  EXPECT_EQ(parents[0].entries, Digests({0xA1, 0xA2}));
  EXPECT_EQ(parents[1].id, Id(2));
  EXPECT_TRUE(parents[1].entries.empty());

  EXPECT_TRUE(VersionRecords(folder_, Credentials::Classic("otra")).ParentsOf(Id(7)).empty());
  EXPECT_TRUE(records_.ParentsOf(Id(8)).empty());
  for (const std::string& damaged : {bytes.substr(0, bytes.size() - 1), bytes.substr(0, 20),
                                     std::string(bytes).replace(30, 1, "\x55")}) {
    WriteTestFile(path, damaged);
    EXPECT_TRUE(records_.ParentsOf(Id(7)).empty());
  }
}

// Two computers started from version 1; one stored twice (2, 3), the other
// once (4). The common base is 1, with its entries, found from either side.
TEST_F(VersionRecordsTest, TheCommonBaseIsTheNearestVersionBothCameFrom) {
  records_.Write(Id(2), {Version(1, {0x10, 0x11})});
  records_.Write(Id(3), {Version(2, {0x10, 0x11, 0x12})});
  records_.Write(Id(4), {Version(1, {0x10, 0x11})});
  EXPECT_EQ(records_.CommonBase({Id(3)}, Version(4, {0x10, 0x14})), Digests({0x10, 0x11}));
  // Theirs is what ours came from: its own entries are the base.
  EXPECT_EQ(records_.CommonBase({Id(3)}, Version(2, {0x10, 0x11, 0x12})),
            Digests({0x10, 0x11, 0x12}));
  // Ours is known by the versions merged in too.
  EXPECT_EQ(records_.CommonBase({Id(9), Id(4)}, Version(3, {})), Digests({0x10, 0x11}));
  // Nothing in common, or no record at all.
  records_.Write(Id(5), {Version(6, {0x60})});
  EXPECT_EQ(records_.CommonBase({Id(3)}, Version(5, {})), std::nullopt);
  EXPECT_EQ(records_.CommonBase({Id(3)}, Version(8, {})), std::nullopt);
  // A merge's record has two parents: both lead back.
  records_.Write(Id(10), {Version(3, {0x10}), Version(4, {0x10, 0x14})});
  EXPECT_EQ(records_.CommonBase({Id(10)}, Version(11, {})), std::nullopt);
  records_.Write(Id(11), {Version(4, {0x10, 0x14})});
  EXPECT_EQ(records_.CommonBase({Id(10)}, Version(11, {})), Digests({0x10, 0x14}));
}

// Records nothing on disk leads to go, once they are an hour old; the chain
// behind a live version stays.
TEST_F(VersionRecordsTest, OnlyOldRecordsThatNothingLeadsToAreRemoved) {
  records_.Write(Id(2), {Version(1, {})});
  records_.Write(Id(3), {Version(2, {})});
  records_.Write(Id(5), {Version(4, {})});  // an abandoned line
  records_.Write(Id(6), {Version(4, {})});  // another, just written
  WriteTestFile(folder_ + "/vst.datc", "the backup");
  WriteTestFile(folder_ + "/vst-nothex.rec", "not ours");
  for (unsigned char id : {2, 3, 5}) MakeOld(Id(id));
  records_.RemoveUnreferenced({Id(3)});
  EXPECT_EQ(Names(),
            (std::vector<std::string>{"vst-" + Hex(Id(2)) + ".rec", "vst-" + Hex(Id(3)) + ".rec",
                                      "vst-" + Hex(Id(6)) + ".rec", "vst-nothex.rec", "vst.datc"}));
}

}  // namespace
}  // namespace pivra
