// Changes a modern user's master password exactly as `pivra-cli passwd`
// does, so that the crash tests can kill a change at any moment. Both key
// derivations come first and write nothing; the driver says when they are
// done, so that the kills can be spread over the part that writes.
//
//   pivra_crash_passwd_driver <executable folder ending in "/"> <user>
//
// Standard input: the current password on the first line, the new one on the
// second. Progress goes to standard output, one line each: "changing" (keys
// derived, files about to be written), "changed <microseconds>". Exit status:
// 0 changed, 1 wrong password, 2 bad use, 3 the change failed (its message on
// stderr), 4 the user's lock is held elsewhere.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "accounts/paths.h"
#include "accounts/user_lock.h"
#include "accounts/user_unlock.h"
#include "common/secret.h"
#include "vault/password_change.h"

namespace {

void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

pivra::Secret ReadLine() {
  std::string typed;
  std::getline(std::cin, typed);
  pivra::Secret line(typed);
  pivra::WipeString(typed);
  return line;
}

int Run(const std::string& exe_folder, const std::string& user) {
  const pivra::Secret current_password = ReadLine();
  const pivra::Secret new_password = ReadLine();
  const pivra::Paths paths(exe_folder);
  const pivra::LockAttempt lock = pivra::TakeUserLock(paths, user);
  if (lock.outcome != pivra::LockAttempt::Outcome::kTaken) return 4;
  const std::optional<pivra::Credentials> current =
      pivra::UnlockUser(paths, user, current_password.view());
  if (!current) return 1;
  const pivra::DerivedKeys keys =
      pivra::KeysForNewPassword(new_password.view(), current->key().params);

  Say("changing");
  const auto start = std::chrono::steady_clock::now();
  const pivra::PasswordChangeResult result =
      pivra::ChangeMasterPassword(paths, user, *current, keys);
  const auto took = std::chrono::steady_clock::now() - start;
  if (result.status != pivra::PasswordChangeStatus::kChanged) {
    std::cerr << pivra::PasswordChangeMessage(result) << '\n';
    return 3;
  }
  Say("changed " +
      std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: " << argv[0]
              << " <executable folder/> <user>  (current and new password on stdin)\n";
    return 2;
  }
  try {
    return Run(argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::cerr << "unexpected: " << e.what() << '\n';
    return 5;
  }
}
