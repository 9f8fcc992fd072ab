// What the commands of pivra-cli share: exit statuses, the error that ends a
// command, and finding, unlocking and locking the user.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "accounts/credentials.h"
#include "accounts/paths.h"
#include "accounts/user_lock.h"
#include "common/secret.h"

namespace pivra::cli {

inline constexpr int kOk = 0;
inline constexpr int kWrongPassword = 1;
inline constexpr int kFailure = 2;

// A failure that ends the command with status 2 and its message on stderr.
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The user must be one of the listed users: the name then cannot point
// anywhere but into the users folder. Throws CommandError.
void RequireUser(const Paths& paths, const std::string& user);

// Reads the master password into `password` and checks it as the login window
// does, for both forms of a user; nullopt when it is wrong.
std::optional<Credentials> Unlock(const Paths& paths, const std::string& user, Secret& password);
std::optional<Credentials> Unlock(const Paths& paths, const std::string& user);

// The user's lock, so that the program cannot store its own list over what a
// command writes (nor the command over the program's) while both have the
// vault. Busy: a CommandError that ends with `retry` ("vuelva a importar").
UserLock LockUser(const Paths& paths, const std::string& user, const std::string& retry);

// Runs a command's body: any exception becomes its message and status 2.
int Guard(const std::function<int()>& body);

// The wrong-password message; returns kWrongPassword.
int WrongPassword();

}  // namespace pivra::cli
