// One writer per user at a time. Whoever may write a user's vault (the
// program from its login to its end, pivra-cli import while it works) holds
// an exclusive lock on a file in the user's folder. The system releases the
// lock when the holder's process ends, however it ends, so a killed program
// never leaves the user locked out.
#pragma once

#include <string>

#include "accounts/paths.h"

namespace pivra {

struct LockAttempt;

class UserLock {
 public:
  UserLock() = default;  // holds nothing
  UserLock(UserLock&& other) noexcept;
  UserLock& operator=(UserLock&& other) noexcept;
  UserLock(const UserLock&) = delete;
  UserLock& operator=(const UserLock&) = delete;
  ~UserLock();

  bool held() const { return fd_ >= 0; }
  // Lets the lock go now.
  void Release() noexcept;

 private:
  friend LockAttempt TakeUserLock(const Paths& paths, const std::string& user);
  explicit UserLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

struct LockAttempt {
  enum class Outcome {
    kTaken,   // `lock` holds the user
    kBusy,    // another process holds the user
    kFailed,  // the lock file could not be made or locked; `error` says why
  };
  Outcome outcome = Outcome::kFailed;
  UserLock lock;
  int error = 0;  // errno for kFailed
};

// Takes the user's lock without waiting. The lock file is created 0600 when
// missing and is never removed (removing it would let two holders lock two
// different files). Opening it follows no link.
LockAttempt TakeUserLock(const Paths& paths, const std::string& user);

}  // namespace pivra
