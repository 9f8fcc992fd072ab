// A login as browsers and online password managers export it, and the Pivra
// entry made from it: the service from the address (see address_service.h),
// and what has no field of its own added to the comments as "Name: value"
// lines: the address when it is not the catalogue's, the login's own name
// when it says more than the service, other fields, and the group.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "interop/secret_text.h"
#include "vault/entry.h"

namespace pivra::interop {

struct ForeignLogin {
  ForeignLogin() = default;
  ForeignLogin(const ForeignLogin&) = delete;
  ForeignLogin& operator=(const ForeignLogin&) = delete;
  ~ForeignLogin();  // wipes every text: they hold the password

  std::string name;  // the login's own title, "" when the source has none
  std::string name_key = "name";
  std::vector<std::string> addresses;  // the first is the login's address
  std::string username;
  std::string password;
  std::string notes;
  // Other fields, in order, each a "Name: value" line of the comments; a line
  // without a name is a block of such lines already.
  std::vector<std::pair<std::string, std::string>> fields;
  std::string group;               // folder or group path, "" for none
  std::optional<int64_t> created;  // seconds since 1970 UTC
};

// The entry for `login`; `today` is its date when it has no creation time
// (or one whose local date is out of range). Leaves `login` emptied of the
// texts it moved.
TData EntryFromLogin(ForeignLogin& login, const std::string& today);

}  // namespace pivra::interop
