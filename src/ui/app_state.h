// Process-wide state shared by the windows: the window references, the main
// window's flags, the paths root and the process date format.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "accounts/paths.h"

namespace pivra {

class TForm1;  // login window
class TForm2;  // main window
class TForm3;  // new-user window
class TForm4;  // details window
class TForm5;  // add-entry dialog
class TForm6;  // edit-entry dialog
class TForm7;  // options dialog

// Each points to the most recently created window of its class.
extern TForm1* Form1;
extern TForm2* Form2;
extern TForm3* Form3;
extern TForm4* Form4;
extern TForm5* Form5;
extern TForm6* Form6;
extern TForm7* Form7;

// The login state (user, master password, vault paths, the user's lock) is
// not here: the login window builds a VaultStore and the main window holds it
// and the lock for the rest of the run.

// Main-window flags shared with the details window, reset by every creation
// of a main window. The vault's own flags (first activation, opened from the
// backup) are the store's.
extern bool comments_follow_focus;
extern bool details_collapsed;
void ResetMainWindowFlags();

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

// Forgets the login state, flags, date format and window references, so that
// each test starts like a fresh process.
void ResetProcessStateForTesting();

}  // namespace pivra
