#include "common/file_io.h"

#include <cerrno>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.h"

namespace pivra::fileio {
namespace {

using test::ReadTestFile;
using test::TempDir;
using test::WriteTestFile;

int CountEntries(const std::string& folder) {
  int n = 0;
  DIR* d = ::opendir(folder.c_str());
  while (dirent* e = ::readdir(d)) n += std::string(e->d_name) != "." && std::string(e->d_name) != "..";
  ::closedir(d);
  return n;
}

TEST(FileIo, WriteAtomicCreatesPrivateFileAndReplacesContent) {
  TempDir dir;
  const std::string file = dir.path() + "f.bin";
  WriteFileAtomic(file, std::string_view("first\0x", 7));
  EXPECT_EQ(ReadTestFile(file), std::string("first\0x", 7));
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  WriteFileAtomic(file, "second");
  EXPECT_EQ(ReadFile(file), "second");
  EXPECT_EQ(CountEntries(dir.path()), 1) << "no temporary file may stay behind";
}

TEST(FileIo, ReplacementKeepsExistingPermissions) {
  TempDir dir;
  const std::string file = dir.path() + "f";
  WriteTestFile(file, "x");
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  WriteFileAtomic(file, "y");
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

int FailAfterFirstChunk(const std::string&, std::size_t offset) { return offset > 0 ? ENOSPC : 0; }

TEST(FileIo, WriteFailingPartWayLeavesOldContentAndNoTemporary) {
  TempDir dir;
  const std::string file = dir.path() + "vault";
  WriteTestFile(file, "old content");
  SetWriteFaultHookForTesting(&FailAfterFirstChunk);
  try {
    WriteFileAtomic(file, std::string(200000, 'n'));
    ADD_FAILURE() << "the write should have failed";
  } catch (const FileError& e) {
    EXPECT_EQ(e.code(), ENOSPC);
    EXPECT_STREQ(e.what(), "No space left on device");
    EXPECT_EQ(e.path(), file);
  }
  SetWriteFaultHookForTesting(nullptr);
  EXPECT_EQ(ReadTestFile(file), "old content");
  EXPECT_EQ(CountEntries(dir.path()), 1);
}

TEST(FileIo, ErrorsCarryTheSystemText) {
  TempDir dir;
  struct Case {
    std::string path;
    const char* text;
  };
  WriteTestFile(dir.path() + "plain", "x");
  for (const Case& c : {Case{dir.path() + "missing", "No such file or directory"},
                        Case{dir.path(), "Is a directory"}}) {
    try {
      ReadFile(c.path);
      ADD_FAILURE() << c.path;
    } catch (const FileError& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
  }
  // A folder on the path that is really a file.
  EXPECT_THROW(WriteFileAtomic(dir.path() + "plain/inner", "x"), FileError);
  EXPECT_THROW(MakeDirectories(dir.path() + "plain/a/b"), FileError);
}

TEST(FileIo, FoldersExistenceAndDeletion) {
  TempDir dir;
  MakeDirectories(dir.path() + "a/b/c");
  EXPECT_TRUE(IsDirectory(dir.path() + "a/b/c"));
  EXPECT_THROW(MakeDirectory(dir.path() + "a"), FileError);
  WriteTestFile(dir.path() + "a/f", "1");
  EXPECT_TRUE(Exists(dir.path() + "a/f"));
  EXPECT_FALSE(IsDirectory(dir.path() + "a/f"));
  CopyFileAtomic(dir.path() + "a/f", dir.path() + "a/b/g");
  EXPECT_EQ(ReadTestFile(dir.path() + "a/b/g"), "1");
  EXPECT_TRUE(DeleteFile(dir.path() + "a/f"));
  EXPECT_FALSE(DeleteFile(dir.path() + "a/f"));
  EXPECT_EQ(FolderOf("/x/y/z.ini"), "/x/y/");
  EXPECT_EQ(FolderOf("z.ini"), "");
}

}  // namespace
}  // namespace pivra::fileio
