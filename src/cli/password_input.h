// Reading the master password: from the terminal without echo, or the first
// line of standard input when it is not a terminal (a command that asks more
// than one password reads the lines that follow, in order). Never from an
// argument or the environment.
#pragma once

#include "common/secret.h"

namespace pivra::cli {

// Throws std::runtime_error when nothing can be read.
Secret ReadMasterPassword();

// The same with another prompt ("Contraseña maestra nueva: "); from standard
// input, the next line. Throws std::runtime_error when nothing can be read.
Secret ReadPassword(const char* prompt);

}  // namespace pivra::cli
