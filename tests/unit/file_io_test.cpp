/*
 * Tests the file helpers that everything else uses to read and write files. Writes go through a
 * temporary in the target's folder, so the old content stays until the new one is whole, and they
 * keep or set permissions. Reads ask the caller for a buffer once the size is known. The tests
 * also cover link resolution, path examination, folder creation and deletion, and FileError, which
 * carries the errno, the system text and the path. The fault hook set by
 * SetWriteFaultHookForTesting is global state, so the test that sets it clears it again before
 * checking the file.
 */
#include "common/file_io.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <vector>

#include "support/temp_dir.h"

namespace pivra::fileio {
namespace {

using test::ReadTestFile;
using test::TempDir;
using test::WriteTestFile;

// Only the permission bits are kept, so 0100600 compares as 0600. A stat that fails gives 0, which
// no expected mode equals.
unsigned ModeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// Counts everything in the folder except "." and "..". The tests use it to prove that no temporary
// file is left next to the target.
int CountEntries(const std::string& folder) {
  int n = 0;
  DIR* d = ::opendir(folder.c_str());
  while (dirent* e = ::readdir(d))
    n += std::string(e->d_name) != "." && std::string(e->d_name) != "..";
  ::closedir(d);
  return n;
}

TEST(FileIo, WriteAtomicCreatesPrivateFileAndReplacesContent) {
  TempDir dir;
  const std::string file = dir.path() + "f.bin";
  // The explicit length of 7 writes the NUL and the "x" after it; a plain C string would stop
  // after "first".
  WriteFileAtomic(file, std::string_view("first\0x", 7));
  EXPECT_EQ(ReadTestFile(file), std::string("first\0x", 7));
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // A file that did not exist before is created readable and writable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  WriteFileAtomic(file, "second");
  EXPECT_EQ(ReadFile(file), "second");
  EXPECT_EQ(CountEntries(dir.path()), 1) << "no temporary file may stay behind";
}

TEST(FileIo, ReplacementKeepsExistingPermissions) {
  TempDir dir;
  const std::string file = dir.path() + "f";
  WriteTestFile(file, "x");
  // The mode is set to 0640 by hand; the replacement must carry it over instead of using the 0600
  // given to new files.
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  WriteFileAtomic(file, "y");
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// The hook gets the path and the offset of each chunk and returns an errno value, where 0 lets the
// chunk go through. The chunk at offset 0 passes and any later chunk fails with ENOSPC, so a write
// of 200000 bytes fails part way once it needs more than one chunk.
int FailAfterFirstChunk(const std::string&, std::size_t offset) {
  return offset > 0 ? ENOSPC : 0;
}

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
    // what() is the system text for the code alone; the path is reported separately by path().
    EXPECT_STREQ(e.what(), "No space left on device");
    EXPECT_EQ(e.path(), file);
  }
  // The hook is cleared before the file is checked, so the checks and any later test write
  // normally.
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
  // Reading a missing name and reading the folder itself give two different system texts.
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
  // "plain" is a file, so no folder can be made under it; this throws instead of returning a list
  // of created folders.
  EXPECT_THROW(MakeDirectories(dir.path() + "plain/a/b"), FileError);
}

// Reads `path` with ReadFileInto into a vector; `on_size` runs once the size
// is known, before any byte is read.
std::string ReadInto(
    const std::string& path, std::vector<std::size_t>& sizes_asked,
    const std::function<void()>& on_size = [] {}) {
  std::vector<unsigned char> buffer;
  // The callback gets the size, resizes the buffer to it and returns where the bytes go. on_size
  // runs after the resize, so changes made to the file there fall between the size check and the
  // read.
  const std::size_t read = ReadFileInto(path, [&](std::size_t size) {
    sizes_asked.push_back(size);
    buffer.resize(size);
    on_size();
    return buffer.data();
  });
  // The result is cut to the count ReadFileInto returns, because a file that shrank leaves the end
  // of the buffer unfilled.
  return std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(read));
}

TEST(FileIo, ReadIntoFillsTheCallersBufferOnce) {
  TempDir dir;
  std::string content(300000, '\0');
  // Because 31 is odd, k * 31 goes through every byte value, NUL included, so a lost or reordered
  // chunk changes the comparison.
  for (std::size_t k = 0; k < content.size(); ++k) content[k] = static_cast<char>(k * 31);
  const std::string file = dir.path() + "big";
  WriteTestFile(file, content);
  WriteTestFile(dir.path() + "empty", "");

  std::vector<std::size_t> sizes;
  EXPECT_EQ(ReadInto(file, sizes), content);
  EXPECT_EQ(ReadInto(dir.path() + "empty", sizes), "");
  // Each successful read asks for a buffer exactly once, and an empty file still asks, with size
  // 0.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{300000, 0}));

  for (const std::string& bad : {dir.path() + "missing", dir.path()}) {
    try {
      ReadInto(bad, sizes);
      ADD_FAILURE() << bad;
    } catch (const FileError& e) {
      // The folder fails with EISDIR and the missing name with ENOENT.
      EXPECT_EQ(e.code(), bad == dir.path() ? EISDIR : ENOENT);
    }
  }
  // Still two sizes after the failures, so neither failing path reached the callback.
  EXPECT_EQ(sizes.size(), 2u) << "no buffer is asked for a file that cannot be opened";
}

// The file changes between the size being taken and the bytes being read: a
// shorter file gives what is there, a longer one is refused rather than cut.
TEST(FileIo, ReadIntoSeesAFileThatChangesWhileItIsRead) {
  TempDir dir;
  const std::string file = dir.path() + "f";
  std::vector<std::size_t> sizes;

  WriteTestFile(file, "0123456789");
  // The size was taken at 10 bytes, then the file became "0123". The read gives the 4 bytes that
  // are there.
  EXPECT_EQ(ReadInto(file, sizes, [&] { WriteTestFile(file, "0123"); }), "0123");

  WriteTestFile(file, "0123456789");
  try {
    // Appending makes the file 14 bytes against a 10-byte buffer. The read must fail with EAGAIN
    // rather than return the first 10 bytes.
    ReadInto(file, sizes, [&] {
      std::FILE* f = std::fopen(file.c_str(), "ab");
      std::fputs("more", f);
      std::fclose(f);
    });
    ADD_FAILURE() << "a file that grew was read as if whole";
  } catch (const FileError& e) {
    EXPECT_EQ(e.code(), EAGAIN);
  }
  // The same for a file whose size the system gives as 0 but that has bytes.
  EXPECT_THROW(ReadInto("/proc/self/status", sizes), FileError);
}

TEST(FileIo, AFifoIsRefusedWithoutWaitingForAWriter) {
  TempDir dir;
  const std::string fifo = dir.path() + "vst.datc";
  // Opening a FIFO for reading would block until a writer came. The test can only finish if
  // ReadFile refuses it, with EINVAL.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  try {
    ReadFile(fifo);
    ADD_FAILURE() << "a FIFO must not be read";
  } catch (const FileError& e) {
    EXPECT_EQ(e.code(), EINVAL);
  }
}

TEST(FileIo, ReplacementRemovesTemporariesThatAKilledWriteLeft) {
  TempDir dir;
  const std::string file = dir.path() + "vst.datc";
  // Names as a write cut short leaves them, and look-alikes that are not ours.
  for (const char* name : {".vst.datc.tmp-k1LLed", ".vst.datc.tmp-Ab3xYz", ".vst.datc.tmp-short",
                           ".other.tmp-k1LLed", "vst.datc.tmp-k1LLed"}) {
    WriteTestFile(dir.path() + name, "stale");
  }
  WriteFileAtomic(file, "new");
  EXPECT_EQ(ReadTestFile(file), "new");
  EXPECT_FALSE(Exists(dir.path() + ".vst.datc.tmp-k1LLed"));
  EXPECT_FALSE(Exists(dir.path() + ".vst.datc.tmp-Ab3xYz"));
  EXPECT_TRUE(Exists(dir.path() + ".vst.datc.tmp-short"));
  EXPECT_TRUE(Exists(dir.path() + ".other.tmp-k1LLed"));
  EXPECT_TRUE(Exists(dir.path() + "vst.datc.tmp-k1LLed"));
}

TEST(FileIo, ExactPermissionsReplaceWhatTheOldFileHad) {
  TempDir dir;
  const std::string file = dir.path() + "vst.datc";
  WriteTestFile(file, "x");
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  // kExactly forces 0600 even though the old file had 0644, unlike the default, which keeps the
  // old mode.
  WriteFileAtomic(file, "y", 0600, Permissions::kExactly);
  EXPECT_EQ(ModeOf(file), 0600u);
  ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
  CopyFileAtomic(file, dir.path() + "copia", 0600, Permissions::kExactly);
  // Copying a file onto itself must not throw, and it still leaves the file at 0600.
  CopyFileAtomic(file, file, 0600, Permissions::kExactly);
  EXPECT_EQ(ModeOf(file), 0600u);
  EXPECT_EQ(ModeOf(dir.path() + "copia"), 0600u);
}

// A link is kept, and the file it leads to is replaced in its own folder.
TEST(FileIo, WritingThroughALinkReplacesWhereItLeads) {
  TempDir dir;
  MakeDirectories(dir.path() + "real/sub");
  MakeDirectories(dir.path() + "user");
  const std::string target = dir.path() + "real/sub/vault";
  WriteTestFile(target, "old");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  // user/vst.datc -> hop (relative to user/) -> ../real/sub/vault
  ASSERT_EQ(::symlink("hop", (dir.path() + "user/vst.datc").c_str()), 0);
  ASSERT_EQ(::symlink("../real/sub/vault", (dir.path() + "user/hop").c_str()), 0);
  // Both hops are followed, and each relative target is joined to the folder of its link without
  // folding "..", so "user/../" stays in the result.
  EXPECT_EQ(ResolveLinks(dir.path() + "user/vst.datc"), dir.path() + "user/../real/sub/vault");

  WriteFileAtomic(dir.path() + "user/vst.datc", "new");
  EXPECT_EQ(ReadTestFile(target), "new");
  EXPECT_EQ(ModeOf(target), 0640u);
  struct stat st;
  ASSERT_EQ(::lstat((dir.path() + "user/vst.datc").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // The user folder still holds only the two links, so the temporary and the new file went to the
  // target's own folder.
  EXPECT_EQ(CountEntries(dir.path() + "user"), 2);
  EXPECT_EQ(CountEntries(dir.path() + "real/sub"), 1) << "no temporary file may stay behind";

  // A link that leads nowhere yet: the file is made where it points.
  ASSERT_EQ(::symlink("/nonexistent-folder/x", (dir.path() + "user/roto").c_str()), 0);
  // The link's target is in a folder that does not exist, so no file can be made there and the
  // write throws.
  EXPECT_THROW(WriteFileAtomic(dir.path() + "user/roto", "z"), FileError);
  ASSERT_EQ(::symlink("nuevo", (dir.path() + "user/pendiente").c_str()), 0);
  // "nuevo" does not exist yet; it is created next to the link, because a relative target is read
  // from the link's folder.
  WriteFileAtomic(dir.path() + "user/pendiente", "z");
  EXPECT_EQ(ReadTestFile(dir.path() + "user/nuevo"), "z");

  // A loop ends in ELOOP, and nothing is written.
  ASSERT_EQ(::symlink("bucle", (dir.path() + "user/bucle").c_str()), 0);
  try {
    WriteFileAtomic(dir.path() + "user/bucle", "z");
    ADD_FAILURE() << "a link loop was written";
  } catch (const FileError& e) {
    EXPECT_EQ(e.code(), ELOOP);
    // The error names the path that was passed in, not a partly resolved one.
    EXPECT_EQ(e.path(), dir.path() + "user/bucle");
  }
}

// Only "no such file" is absence; what cannot be examined is there.
TEST(FileIo, ExamineTellsAbsenceFromWhatCannotBeRead) {
  TempDir dir;
  WriteTestFile(dir.path() + "f", "1");
  ASSERT_EQ(::symlink("f", (dir.path() + "enlace").c_str()), 0);
  ASSERT_EQ(::symlink("nada", (dir.path() + "roto").c_str()), 0);
  ASSERT_EQ(::symlink("bucle", (dir.path() + "bucle").c_str()), 0);
  // A link to a file counts as present. A broken link, a loop, and a file used as a folder are all
  // kUnexaminable; only a plain missing name is kAbsent.
  const struct {
    const char* name;
    PathState state;
  } cases[] = {
      {"f", PathState::kPresent},          {"enlace", PathState::kPresent},
      {"falta", PathState::kAbsent},       {"roto", PathState::kUnexaminable},
      {"bucle", PathState::kUnexaminable}, {"f/dentro", PathState::kUnexaminable},  // ENOTDIR
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Examine(dir.path() + c.name), c.state) << c.name;
  }
}

TEST(FileIo, FoldersExistenceAndDeletion) {
  TempDir dir;
  // The folders actually created are returned parent first, and a second call that creates nothing
  // returns an empty list.
  EXPECT_EQ(MakeDirectories(dir.path() + "a/b/c"),
            (std::vector<std::string>{dir.path() + "a", dir.path() + "a/b", dir.path() + "a/b/c"}));
  EXPECT_TRUE(MakeDirectories(dir.path() + "a/b/c").empty());
  EXPECT_TRUE(IsDirectory(dir.path() + "a/b/c"));
  // MakeDirectory throws for a folder that already exists, unlike MakeDirectories.
  EXPECT_THROW(MakeDirectory(dir.path() + "a"), FileError);
  WriteTestFile(dir.path() + "a/f", "1");
  EXPECT_TRUE(Exists(dir.path() + "a/f"));
  EXPECT_FALSE(IsDirectory(dir.path() + "a/f"));
  CopyFileAtomic(dir.path() + "a/f", dir.path() + "a/b/g");
  EXPECT_EQ(ReadTestFile(dir.path() + "a/b/g"), "1");
  // DeleteFile returns true when it removed the file and false, without throwing, when the file
  // was already gone.
  EXPECT_TRUE(DeleteFile(dir.path() + "a/f"));
  EXPECT_FALSE(DeleteFile(dir.path() + "a/f"));
  // The folder keeps its trailing slash, and a bare file name has the empty string as its folder.
  EXPECT_EQ(FolderOf("/x/y/z.ini"), "/x/y/");
  EXPECT_EQ(FolderOf("z.ini"), "");
}

}  // namespace
}  // namespace pivra::fileio
