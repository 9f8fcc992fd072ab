#include "accounts/email_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/file_io.h"
#include "support/temp_dir.h"

namespace pivra {
namespace {

using Lines = std::vector<std::string>;

TEST(EmailList, ReadsEveryLineEndAndKeepsWhatItFinds) {
  struct Case {
    std::string bytes;
    Lines lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a@x.com\n", {"a@x.com"}},
      {"a@x.com", {"a@x.com"}},      // last line without an end
      {"a\r\nb\r\n", {"a", "b"}},    // CRLF
      {"a\rb\nc", {"a", "b", "c"}},  // CR and LF mixed
      {"a\n\nb\n", {"a", "", "b"}},  // empty line in the middle
      {"a\n\n", {"a", ""}},          // only the last end adds nothing
      {"\r\n", {""}},                //
      {"\xEF\xBB\xBF"
       "a\n",
       {"\xEF\xBB\xBF"
        "a"}},                 // BOM stays with the first line
      {"  a  \n", {"  a  "}},  // no trimming
      {"a\n\r", {"a", ""}},    // LF then CR: two ends
  };
  for (const Case& c : cases) EXPECT_EQ(ParseEmailList(c.bytes), c.lines) << c.bytes;
}

TEST(EmailList, WritesOneLineFeedAfterEveryLine) {
  EXPECT_EQ(SerializeEmailList({}), "");
  EXPECT_EQ(SerializeEmailList({"a", "", "b"}), "a\n\nb\n");
  EXPECT_EQ(SerializeEmailList(ParseEmailList("a\r\nb")), "a\nb\n");
}

unsigned ModeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// Shared by every user and holding no secret: a new list is readable by all,
// and an existing one keeps whatever mode its owner gave it.
TEST(EmailList, ANewListIsWorldReadableAnExistingOneKeepsItsMode) {
  test::TempDir dir;
  const std::string file = dir.path() + "emails.txt";
  const mode_t old_mask = ::umask(022);
  SaveEmailList(file, {"a@b.c"});
  ::umask(old_mask);
  EXPECT_EQ(ModeOf(file), 0644u);
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  SaveEmailList(file, {"d@e.f"});
  EXPECT_EQ(ModeOf(file), 0640u);
}

TEST(EmailList, MissingFileIsEmptyOtherFailuresAreReported) {
  test::TempDir dir;
  const std::string file = dir.path() + "emails.txt";
  EXPECT_EQ(LoadEmailList(file), Lines{});
  SaveEmailList(file, {"ejemplo_1@gmail.com", ""});
  EXPECT_EQ(test::ReadTestFile(file), "ejemplo_1@gmail.com\n\n");
  EXPECT_EQ(LoadEmailList(file), (Lines{"ejemplo_1@gmail.com", ""}));
  SaveEmailList(file, {});
  EXPECT_EQ(test::ReadTestFile(file), "");

  const std::string folder = dir.path() + "folder";
  fileio::MakeDirectory(folder);
  EXPECT_THROW(LoadEmailList(folder), fileio::FileError);
  EXPECT_THROW(SaveEmailList(dir.path() + "missing/emails.txt", {"a"}), fileio::FileError);
}

}  // namespace
}  // namespace pivra
