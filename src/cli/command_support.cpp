/*
 * Helpers shared by the commands: checking that a user exists, reading and checking the master
 * password, taking the user's lock, and turning exceptions into exit statuses. Unlock calls
 * RequireUser before prompting, so an unknown name fails without asking for a password.
 */
#include "cli/command_support.h"

#include <iostream>
#include <utility>

#include "accounts/account_store.h"
#include "accounts/user_unlock.h"
#include "cli/password_input.h"
#include "common/file_io.h"

namespace pivra::cli {

void RequireUser(const Paths& paths, const std::string& user) {
  // Byte-for-byte match against the scanned user names.
  for (const TLogin& row : ScanUsers(paths).rows) {
    if (row.name == user) return;
  }
  throw CommandError("no existe el usuario \"" + user + "\"");
}

std::optional<Credentials> Unlock(const Paths& paths, const std::string& user, Secret& password) {
  RequireUser(paths, user);
  password = ReadMasterPassword();
  try {
    return UnlockUser(paths, user, password.view());
  } catch (const fileio::FileError& e) {
    // Rethrown with the settings file's path, so the message says which file failed.
    throw CommandError(paths.settings_file(user) + ": " + e.what());
  }
}

std::optional<Credentials> Unlock(const Paths& paths, const std::string& user) {
  Secret password;
  return Unlock(paths, user, password);
}

UserLock LockUser(const Paths& paths, const std::string& user, const std::string& retry) {
  LockAttempt attempt = TakeUserLock(paths, user);
  switch (attempt.outcome) {
    case LockAttempt::Outcome::kTaken:
      return std::move(attempt.lock);
    case LockAttempt::Outcome::kBusy:
      throw CommandError("el usuario \"" + user + "\" está abierto en Pivra; ciérrelo y " + retry +
                         ". No se cambió nada.");
    case LockAttempt::Outcome::kFailed:
      break;
  }
  // kFailed leaves the switch; the saved error code in attempt.error is turned into its system
  // text through FileError.
  throw CommandError(paths.lock_file(user) + ": " + fileio::FileError(attempt.error, "").what());
}

int Guard(const std::function<int()>& body) {
  try {
    // Only std::exception is caught; the message goes to stderr with the program's prefix.
    return body();
  } catch (const std::exception& e) {
    std::cerr << "pivra-cli: " << e.what() << "\n";
    return kFailure;
  }
}

int WrongPassword() {
  std::cerr << "pivra-cli: la clave NO es correcta\n";
  return kWrongPassword;
}

}  // namespace pivra::cli
