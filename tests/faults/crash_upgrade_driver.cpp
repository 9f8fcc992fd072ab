// Upgrades a user to the modern form exactly as `pivra-cli upgrade` does, so
// that the crash tests can kill an upgrade at any moment. The key derivation
// comes first and writes nothing; the driver says when it is done, so that the
// kills can be spread over the part that writes.
//
//   pivra_crash_upgrade_driver <executable folder ending in "/"> <user>
//
// The master password is read from the first line of standard input. Progress
// goes to standard output, one line each: "upgrading" (keys derived, files
// about to be written), "upgraded <microseconds>". Exit status: 0 upgraded,
// 1 wrong password, 2 bad use, 3 the upgrade failed (its message on stderr),
// 4 the user's lock is held elsewhere.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "accounts/paths.h"
#include "accounts/user_lock.h"
#include "accounts/user_unlock.h"
#include "common/secret.h"
#include "vault/user_upgrade.h"

namespace {

void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

int Run(const std::string& exe_folder, const std::string& user) {
  std::string typed;
  std::getline(std::cin, typed);
  const pivra::Secret password(typed);
  pivra::WipeString(typed);
  const pivra::Paths paths(exe_folder);
  if (!pivra::UnlockUser(paths, user, password.view())) return 1;
  const pivra::LockAttempt lock = pivra::TakeUserLock(paths, user);
  if (lock.outcome != pivra::LockAttempt::Outcome::kTaken) return 4;
  const pivra::DerivedKeys keys = pivra::NewModernKeys(password.view());

  Say("upgrading");
  const auto start = std::chrono::steady_clock::now();
  const pivra::UpgradeResult result = pivra::UpgradeUser(paths, user, password, keys);
  const auto took = std::chrono::steady_clock::now() - start;
  if (!result.upgraded()) {
    std::cerr << pivra::UpgradeFailureMessage(result) << '\n';
    return 3;
  }
  Say("upgraded " +
      std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: " << argv[0] << " <executable folder/> <user>  (password on stdin)\n";
    return 2;
  }
  try {
    return Run(argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::cerr << "unexpected: " << e.what() << '\n';
    return 5;
  }
}
