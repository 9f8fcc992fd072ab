// The options dialog (Form7): the list of the user's own e-mail addresses.
#pragma once

#include "ui/form.h"

namespace pivra {

class TForm7;

// Creates a fresh options dialog owned by `owner` (the main window, the
// add-entry or the edit-entry dialog), loads its list from emails_file and
// shows it modally; Form7 then refers to it.
void OpenOptionsDialog(TForm& owner);

}  // namespace pivra
