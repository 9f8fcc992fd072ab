// The edit-entry dialog (Form6): changes the account fields of one entry.
#pragma once

#include <optional>

#include "ui/form.h"
#include "vault/entry.h"

namespace pivra {

class TForm6;

// Creates a fresh edit dialog owned by `owner` (the main window), filled from
// `entry`, and shows it modally; Form6 refers to it while it is open and is
// null again afterwards (the dialog is destroyed in every case). Returns the
// entry as OK leaves it (columna0 emptied, the six account fields as typed),
// or nullopt after Cancel or a close by the frame.
std::optional<TData> RunEditEntryDialog(TForm& owner, const TData& entry);

// Reloads the e-mail choices of the edit dialog open at this moment, if any.
void ReloadEditEntryEmailChoices();

}  // namespace pivra
