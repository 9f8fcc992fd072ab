// Whole files read straight into wiped pages: vault files, their plain
// predecessors and their copies hold every password, so their bytes never
// pass through memory that is released without being wiped.
#pragma once

#include <string>

#include "common/file_io.h"
#include "common/secret.h"

namespace pivra::fileio {

// The whole content of the file at `path`, read into fresh SecretPages with
// no copy between. When `identity` is given it receives the identity of the
// very file that was read. Missing, unreadable or changing files throw
// FileError (code() tells them apart; what() is the system's text); pages
// the system refuses throw std::bad_alloc.
SecretPages ReadSecretFile(const std::string& path, FileIdentity* identity = nullptr);

}  // namespace pivra::fileio
