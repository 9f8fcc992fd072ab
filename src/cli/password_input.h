// Reading the master password: from the terminal without echo, or the first
// line of standard input when it is not a terminal. Never from an argument or
// the environment.
#pragma once

#include "common/secret.h"

namespace pivra::cli {

// Throws std::runtime_error when nothing can be read.
Secret ReadMasterPassword();

}  // namespace pivra::cli
