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

// Outcome of CreateUser: created; refused before anything was written, with
// the reason (the new-user window words it); or failed, with the system's
// error text (data.ini not written).
struct [[nodiscard]] CreateUserResult {
  enum class Kind { kCreated, kRefused, kFailed };
  enum class Refusal {
    kNone,
    kEmptyField,       // a field left empty
    kPasswordsDiffer,  // the password and its repetition differ
    kBadName,          // the name cannot be one folder name: "/", ".", "..", NUL
    kNameTaken,        // something of that name is already in the users folder
  };
  Kind kind = Kind::kCreated;
  Refusal refusal = Refusal::kNone;
  std::string error;  // kFailed only
  bool created() const { return kind == Kind::kCreated; }
};

CreateUserResult CreateUser(const Paths& paths, const std::string& name,
                            const std::string& password, const std::string& repeated);

}  // namespace pivra
