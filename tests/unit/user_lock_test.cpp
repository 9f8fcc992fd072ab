#include "accounts/user_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "common/file_io.h"
#include "support/temp_dir.h"

namespace pivra {
namespace {

using Outcome = LockAttempt::Outcome;

class UserLockTest : public ::testing::Test {
 protected:
  void SetUp() override { fileio::MakeDirectories(paths_.user_folder("ana")); }
  test::TempDir dir_;
  Paths paths_{dir_.path()};
};

// The lock is the system's flock on the user's lock file: another open of the
// file (as another process makes) cannot take it while it is held.
TEST_F(UserLockTest, OneHolderAtATimeUntilReleased) {
  LockAttempt first = TakeUserLock(paths_, "ana");
  ASSERT_EQ(first.outcome, Outcome::kTaken);
  EXPECT_TRUE(first.lock.held());
  struct stat st;
  ASSERT_EQ(::lstat(paths_.lock_file("ana").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  EXPECT_EQ(TakeUserLock(paths_, "ana").outcome, Outcome::kBusy);
  const int fd = ::open(paths_.lock_file("ana").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), -1);
  EXPECT_EQ(errno, EWOULDBLOCK);

  UserLock moved = std::move(first.lock);
  EXPECT_FALSE(first.lock.held());
  EXPECT_EQ(TakeUserLock(paths_, "ana").outcome, Outcome::kBusy);
  moved.Release();
  EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(TakeUserLock(paths_, "ana").outcome, Outcome::kBusy);
  ::close(fd);
  LockAttempt again = TakeUserLock(paths_, "ana");
  EXPECT_EQ(again.outcome, Outcome::kTaken);
  // Another user is another lock.
  fileio::MakeDirectories(paths_.user_folder("beto"));
  EXPECT_EQ(TakeUserLock(paths_, "beto").outcome, Outcome::kTaken);
}

// A process that dies holding the lock leaves nobody locked out, and a
// program it starts (a web browser) does not inherit the lock.
TEST_F(UserLockTest, TheSystemReleasesTheLockOfAProcessThatEnds) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    LockAttempt held = TakeUserLock(paths_, "ana");
    ::_exit(held.outcome == Outcome::kTaken ? 0 : 1);  // no destructor runs
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  LockAttempt mine = TakeUserLock(paths_, "ana");
  ASSERT_EQ(mine.outcome, Outcome::kTaken);

  int found = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(e.path(), error) != paths_.lock_file("ana")) continue;
    ++found;
    const int flags = ::fcntl(std::stoi(e.path().filename().string()), F_GETFD);
    EXPECT_TRUE(flags >= 0 && (flags & FD_CLOEXEC)) << "the lock would outlive an exec";
  }
  EXPECT_EQ(found, 1);
}

TEST_F(UserLockTest, ALockFileThatCannotBeMadeIsAFailureNotALock) {
  // A link planted in place of the lock file is not followed.
  ASSERT_EQ(::symlink("elsewhere", paths_.lock_file("ana").c_str()), 0);
  LockAttempt link = TakeUserLock(paths_, "ana");
  EXPECT_EQ(link.outcome, Outcome::kFailed);
  EXPECT_EQ(link.error, ELOOP);
  EXPECT_FALSE(link.lock.held());
  EXPECT_FALSE(fileio::Exists(paths_.user_folder("ana") + "/elsewhere"));
  // No user folder: nothing is created on the way.
  LockAttempt missing = TakeUserLock(paths_, "nadie");
  EXPECT_EQ(missing.outcome, Outcome::kFailed);
  EXPECT_EQ(missing.error, ENOENT);
  EXPECT_FALSE(fileio::Exists(paths_.user_folder("nadie")));
}

}  // namespace
}  // namespace pivra
