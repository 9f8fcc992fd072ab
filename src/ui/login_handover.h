// The step from a right password to the main window.
#pragma once

#include <string>

#include "common/secret.h"

namespace pivra {

// Hides the login window, creates a fresh main window owned by it, fills the
// login state and shows the main window modally. Returns when the main
// window has closed (by then the application has ended).
void LoginHandOver(const Secret& typed_password, const std::string& user_name);

}  // namespace pivra
