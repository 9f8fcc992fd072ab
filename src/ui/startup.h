// The program's start and end: the windows created in their order, the
// event loop.
#pragma once

#include <string>

namespace pivra {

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
