// Process-wide state shared by the windows: the window references, the login
// state set by a successful login, the main window's flags, the paths root
// and the process date format.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "accounts/paths.h"
#include "accounts/user_lock.h"
#include "common/secret.h"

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

// Login state: empty until a login succeeds, then kept until the program ends.
extern std::string login_user;
extern Secret master_password;
extern std::string vault_file;
extern std::string vault_plain_file;
extern std::string backup_vault_file;
extern std::string backup_plain_file;
// The logged-in user's lock, held from the login until the program ends so
// that no other copy of the program (nor pivra-cli import) writes the vault.
extern UserLock user_lock;

// Main-window flags, reset by every creation of a main window.
extern bool first_activation;
extern bool opened_from_backup;
extern bool comments_follow_focus;
extern bool details_collapsed;
extern std::string emails_file;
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
