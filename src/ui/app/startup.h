// The program's start and end: the windows created in their order, the
// event loop, and every move from one window to another. The windows only
// report what happened (logged in, new user wanted, closed); what comes next
// is decided here.
#pragma once

#include <string>

#include "accounts/user_lock.h"
#include "vault/vault_store.h"

namespace pivra {

class TForm2;

// Creates the windows in their order, each running its creation handler: the
// login window first, then the new-user window. The main window comes with a
// login.
void CreateWindows();
// Destroys every window and forgets the references.
void DestroyWindows();

// The login's hand-over up to the showing: hides the login window, creates a
// fresh main window, kept by start-up, that holds the login's store and lock,
// and has its closing close the login window.
TForm2& HandOverToMainWindow(VaultStore store, UserLock lock);
// The same, then the main window shown modally; returns when it has closed
// (by then the application has ended).
void LoginHandOver(VaultStore store, UserLock lock);

// Shows the login window (unless its creation already ended the application)
// and runs events until the application ends.
void RunApplication();

// The whole program after the toolkit is initialised. Returns the exit status.
int RunPivra(const std::string& executable_folder);

}  // namespace pivra
