#include "accounts/user_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace pivra {

UserLock::UserLock(UserLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

UserLock& UserLock::operator=(UserLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

UserLock::~UserLock() {
  Release();
}

void UserLock::Release() noexcept {
  if (fd_ >= 0) ::close(fd_);  // closing the only descriptor drops the lock
  fd_ = -1;
}

LockAttempt TakeUserLock(const Paths& paths, const std::string& user) {
  LockAttempt attempt;
  const std::string file = paths.lock_file(user);
  // Close-on-exec: a web browser started later must not inherit the lock and
  // keep the user locked after the program has ended.
  constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY;
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | kFlags, 0600);
  if (fd < 0 && (errno == EACCES || errno == EROFS)) {
    // An existing lock file can be locked through a read-only descriptor.
    const int first_error = errno;
    fd = ::open(file.c_str(), O_RDONLY | kFlags);
    if (fd < 0) errno = first_error;
  }
  if (fd < 0) {
    attempt.error = errno;
    return attempt;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    attempt.outcome =
        error == EWOULDBLOCK ? LockAttempt::Outcome::kBusy : LockAttempt::Outcome::kFailed;
    attempt.error = error;
    return attempt;
  }
  attempt.outcome = LockAttempt::Outcome::kTaken;
  attempt.lock = UserLock(fd);
  return attempt;
}

}  // namespace pivra
