#include "vault/version_records.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <regex>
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
  static void MakeOld(const std::string& path) {
    const utimbuf times{std::time(nullptr) - 7200, std::time(nullptr) - 7200};
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
  }
  // The record of `id` written just now again.
  void SetNewNow(const VersionId& id) const { records_.Write(id, {}, {Id(4)}); }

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
  records_.Write(Id(7), Digests({0xA1, 0xA2}), {Id(1), Id(2)});
  ASSERT_EQ(Names().size(), 1u);
  EXPECT_TRUE(std::regex_match(Names()[0], std::regex("vst-" + Hex(Id(7)) + "-[0-9a-f]{8}\\.rec")));
  EXPECT_TRUE(records_.Has(Id(7)));
  const std::string path = folder_ + "/" + Names()[0];
  const std::string bytes = ReadTestFile(path);
  std::string expected = std::string("PIVRAREC") + '\x01' + '\0' + '\x02' + '\0';
  expected += std::string(16, '\x01') + std::string(16, '\x02');
  expected += std::string("\x02\0\0\0", 4) + std::string(16, '\xA1') + std::string(16, '\xA2');
  ASSERT_EQ(bytes.size(), expected.size() + 32);
  EXPECT_EQ(bytes.substr(0, expected.size()), expected);
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  EXPECT_EQ(records_.ParentsOf(Id(7)), (std::vector<VersionId>{Id(1), Id(2)}));
  EXPECT_EQ(records_.EntriesOf(Id(7)), Digests({0xA1, 0xA2}));
  // Other keys name their records apart and cannot read these.
  const VersionRecords other(folder_, Credentials::Classic("otra"));
  EXPECT_FALSE(other.Has(Id(7)));
  other.Write(Id(7), Digests({0xB1}), {});
  EXPECT_EQ(records_.EntriesOf(Id(7)), Digests({0xA1, 0xA2}));
  EXPECT_EQ(other.EntriesOf(Id(7)), Digests({0xB1}));
  EXPECT_EQ(records_.EntriesOf(Id(8)), std::nullopt);
  for (const std::string& damaged : {bytes.substr(0, bytes.size() - 1), bytes.substr(0, 20),
                                     std::string(bytes).replace(30, 1, "\x55")}) {
    WriteTestFile(path, damaged);
    EXPECT_EQ(records_.EntriesOf(Id(7)), std::nullopt);
    EXPECT_TRUE(records_.ParentsOf(Id(7)).empty());
  }
}

// Two computers started from version 1; one stored twice (2, 3), the other
// once (4). The common base is 1, with its entries, found from either side.
TEST_F(VersionRecordsTest, TheCommonBaseIsTheNearestVersionBothCameFrom) {
  records_.Write(Id(1), Digests({0x10, 0x11}), {});
  records_.Write(Id(2), Digests({0x10, 0x11, 0x12}), {Id(1)});
  records_.Write(Id(3), Digests({0x10, 0x11, 0x12, 0x13}), {Id(2)});
  records_.Write(Id(4), Digests({0x10, 0x14}), {Id(1)});
  EXPECT_EQ(records_.CommonBase({Id(3)}, Version(4, {0x10, 0x14})), Digests({0x10, 0x11}));
  // Theirs is what ours came from: its own entries are the base.
  EXPECT_EQ(records_.CommonBase({Id(3)}, Version(2, {0x10, 0x11, 0x12})),
            Digests({0x10, 0x11, 0x12}));
  // Ours is known by the versions merged in too.
  EXPECT_EQ(records_.CommonBase({Id(9), Id(4)}, Version(3, {})), Digests({0x10, 0x11}));
  // Nothing in common, or no record at all.
  records_.Write(Id(5), Digests({0x50}), {Id(6)});
  EXPECT_EQ(records_.CommonBase({Id(3)}, Version(5, {})), std::nullopt);
  EXPECT_EQ(records_.CommonBase({Id(3)}, Version(8, {})), std::nullopt);
  // A merge's record has two parents: both lead back.
  records_.Write(Id(10), Digests({0x10}), {Id(3), Id(4)});
  records_.Write(Id(11), Digests({0x10, 0x14, 0x15}), {Id(4)});
  EXPECT_EQ(records_.CommonBase({Id(10)}, Version(11, {})), Digests({0x10, 0x14}));
  // A common version whose own record is gone is passed over for the next.
  records_.Forget(Id(4));
  EXPECT_EQ(records_.CommonBase({Id(10)}, Version(11, {})), std::nullopt);
  records_.Write(Id(12), Digests({}), {Id(11), Id(1)});
  EXPECT_EQ(records_.CommonBase({Id(10)}, Version(12, {})), Digests({0x10, 0x11}));
}

// Records nothing on disk leads to go, once they are an hour old; the chain
// behind a live version stays, and so do other keys' records.
TEST_F(VersionRecordsTest, OnlyOldRecordsThatNothingLeadsToAreRemoved) {
  records_.Write(Id(2), {}, {Id(1)});
  records_.Write(Id(3), {}, {Id(2)});
  records_.Write(Id(5), {}, {Id(4)});  // an abandoned line
  records_.Write(Id(6), {}, {Id(4)});  // another, just written
  const VersionRecords other(folder_, Credentials::Classic("otra"));
  other.Write(Id(9), {}, {});
  WriteTestFile(folder_ + "/vst.datc", "the backup");
  for (const std::string& name : Names()) MakeOld(folder_ + "/" + name);
  SetNewNow(Id(6));
  records_.RemoveUnreferenced({Id(3)});
  EXPECT_TRUE(records_.Has(Id(2)));
  EXPECT_TRUE(records_.Has(Id(3)));
  EXPECT_FALSE(records_.Has(Id(5)));
  EXPECT_TRUE(records_.Has(Id(6)));
  EXPECT_TRUE(other.Has(Id(9)));
  EXPECT_EQ(Names().size(), 5u);  // four records and the backup
}

}  // namespace
}  // namespace pivra
