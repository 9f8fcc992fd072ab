// The program's start and end: the windows created in their order, the
// event loop, and the process settings a password keeper needs.
#pragma once

#include <string>

namespace pivra {

// Keeps the process's memory (which holds the master password and the
// decrypted vault) out of core dumps and away from other processes of the
// same user.
void DisableCoreDumps();

// Creates the windows in their order, each running its creation handler: the
// login window first, then the main window and the new-user window.
void CreateWindows();
// Destroys every window and forgets the references.
void DestroyWindows();

// Shows the login window (unless its creation already ended the application)
// and runs events until the application ends.
void RunApplication();

// The whole program after the toolkit is initialised. Returns the exit status.
int RunPivra(const std::string& executable_folder);

}  // namespace pivra
