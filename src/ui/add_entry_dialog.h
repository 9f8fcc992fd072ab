// The add-entry dialog (Form5): picks a catalogue service or a typed site and
// fills a new entry.
#pragma once

#include <optional>

#include "ui/form.h"
#include "vault/entry.h"

namespace pivra {

class TForm5;

// Opens a fresh add-entry dialog owned by `owner` (the main window) and shows
// it modally; Form5 then refers to it. Returns the new entry when the user
// added one; the caller appends it at the end of the list and refreshes the
// count.
std::optional<TData> OpenAddEntryDialog(TForm& owner);

// Reloads the e-mail choices of the current add-entry dialog, if there is one
// (the options dialog's GUARDAR).
void ReloadAddEntryEmailChoices();

}  // namespace pivra
