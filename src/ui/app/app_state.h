// Process-wide state shared by the windows: the window references that
// start-up keeps, the paths root and the process date format.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "accounts/paths.h"

namespace pivra {

class TForm1;  // login window
class TForm2;  // main window
class TForm3;  // new-user window

// The windows start-up owns, set and read by start-up alone (the main window
// from the login's hand-over on). Every other window belongs to the window
// that opened it.
extern TForm1* Form1;
extern TForm2* Form2;
extern TForm3* Form3;

// The login state (user, master password, vault paths, the user's lock) is
// not here: the login window builds a VaultStore and the main window holds it
// and the lock for the rest of the run.

// Every path starts at the executable folder: the program's own in the
// program, a temporary folder in tests.
void SetExecutableFolder(std::string folder);
const Paths& AppPaths();

// The process date format. The login window's creation sets it before any
// other window exists.
struct DateFormat {
  std::string short_date_format;
  char date_separator = '\0';
};
extern DateFormat process_date_format;
void SetProcessDateFormat();
// Today's date in the process format; "today" can be fixed by tests.
std::string TodayDateText();
void SetTodayForTesting(std::optional<std::tm> today);

// Forgets the paths root, date format and window references, so that
// each test starts like a fresh process.
void ResetProcessStateForTesting();

}  // namespace pivra
