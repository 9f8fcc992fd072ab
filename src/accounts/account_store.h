// The users of an installation: one folder per user under Pivra_config/users.
// Listing them for the login window, and creating a new one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "accounts/paths.h"

namespace pivra {

// One row of the login window's user list.
struct TLogin {
  std::string name;         // the user folder's name, as the file system gives it
  int32_t image_index = 0;  // always 0: every row shows the same picture
};

// What LoadUserList shows: the rows in directory order, and the number of
// directory entries the scan visited ("." and ".." and plain files included),
// which becomes the login window's caption.
struct UserScan {
  std::vector<TLogin> rows;
  int count = 0;
};

UserScan ScanUsers(const Paths& paths);

// Outcome of CreateUser. `message` is the Spanish text to show:
//  - kRefused: a plain message box (empty fields, passwords differ, a name
//    that cannot be a folder, a name that already is a user);
//  - kFailed: an error box with the system's error text (data.ini not written).
struct CreateUserResult {
  enum class Kind { kCreated, kRefused, kFailed };
  Kind kind = Kind::kCreated;
  std::string message;
  bool created() const { return kind == Kind::kCreated; }
};

CreateUserResult CreateUser(const Paths& paths, const std::string& name,
                            const std::string& password, const std::string& repeated);

}  // namespace pivra
