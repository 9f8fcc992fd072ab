// Passwords that leave the program through the clipboard. A copied password is
// offered with a hint that asks clipboard managers not to record it, and taken
// back after the user's chosen time (30 seconds unless set) and when the program ends, if the
// clipboard still holds it; whatever else the clipboard holds is never touched. Password fields
// never offer their text as the PRIMARY selection.
#pragma once

#include <gtk/gtk.h>

#include <string_view>

namespace pivra::ui {

// Puts `text` on the CLIPBOARD selection as a secret: the usual text targets
// plus "x-kde-passwordManagerHint" reading "secret". The copy is kept in wiped
// memory until the clipboard no longer holds it. False when the clipboard
// could not be taken; nothing is offered then.
bool CopySecret(std::string_view text);

// Makes a password field's Ctrl+C, Ctrl+X and context-menu Copy go through
// CopySecret while the field shows its text in clear (a masked field still
// copies nothing), and keeps the field from holding PRIMARY, masked or not.
void WirePasswordEntry(GtkWidget* entry);

// True while the clipboard still holds the secret last copied.
bool HoldsCopiedSecret();

// Empties the clipboard if it still holds the copied secret; content that
// another program or another field put there is left alone. The program's
// end calls it.
void ClearCopiedSecret();

// How long the secrets copied from now on stay on the clipboard.
void SetSecretClearSeconds(int seconds);
// The time set, for telling the user.
int SecretClearSeconds();
// The same in milliseconds; 0 restores 30 seconds.
void SetSecretClearDelayForTesting(guint milliseconds);

}  // namespace pivra::ui
