#include "common/secret_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/temp_dir.h"

namespace pivra::fileio {
namespace {

using test::TempDir;
using test::WriteTestFile;

// Each file the vault code reads whole: its exact bytes in the pages, with
// the identity stat() gives for it, or the system's error for a name that
// cannot be read.
TEST(SecretFile, ReadsExactBytesOrSaysWhyNot) {
  TempDir dir;
  std::string pages_long(3 * 4096 + 17, '\0');  // crosses page borders, with zero bytes
  for (std::size_t k = 0; k < pages_long.size(); ++k) {
    pages_long[k] = static_cast<char>((k * 131) % 251);
  }
  WriteTestFile(dir.path() + "vst.datc", pages_long);
  WriteTestFile(dir.path() + "empty", "");
  ASSERT_EQ(::symlink("perdido", (dir.path() + "dangling").c_str()), 0);

  struct Case {
    const char* name;
    std::string content;  // what the file holds when it reads
    int error;            // else the code it fails with
  };
  const Case cases[] = {
      {"vst.datc", pages_long, 0}, {"empty", "", 0}, {"missing", "", ENOENT},
      {"dangling", "", ENOENT},    {"", "", EISDIR},  // the folder itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.path() + c.name;
    FileIdentity identity;
    try {
      const SecretPages bytes = ReadSecretFile(path, &identity);
      ASSERT_EQ(c.error, 0) << "read a file that should fail";
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), c.content);
      struct stat st;
      ASSERT_EQ(::stat(path.c_str(), &st), 0);
      EXPECT_EQ(identity.inode, st.st_ino);
      EXPECT_EQ(identity.size, static_cast<off_t>(c.content.size()));
    } catch (const FileError& e) {
      EXPECT_EQ(e.code(), c.error);
      EXPECT_EQ(e.path(), path);
    }
  }
}

}  // namespace
}  // namespace pivra::fileio
