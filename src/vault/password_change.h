// Changing the master password of a user in the modern form. The vault and
// its backup copy are sealed anew under the new key beside the old files
// (see resealed_copy.h) and read back; then data.ini takes the new salt and
// check value in one step, which is the moment the password changes; only
// then do the new files replace the old ones. Killed anywhere, the user logs
// in with the old password (before that step) or the new one (after it) and
// sees every entry. A user in the classic form changes the password as it
// moves to the modern form.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "accounts/credentials.h"
#include "accounts/paths.h"
#include "accounts/user_key.h"
#include "common/secret.h"
#include "vault/user_upgrade.h"

namespace pivra {

enum class PasswordChangeStatus {
  kChanged,  // data.ini and the vault files are under the new key
  // data.ini is under the new key, but a vault file (`detail`) could not be
  // replaced: its re-sealed copy is read in its place until a store.
  kChangedPending,
  kNotModern,   // a classic user: see ChangeClassicPassword
  kOutdated,    // data.ini no longer holds the key given (changed meanwhile)
  kUnreadable,  // data.ini, the vault or its backup could not be read
  kNotWritten,  // a file could not be written
  kMismatch,    // a new file did not read back as the list
};

struct PasswordChangeResult {
  PasswordChangeStatus status = PasswordChangeStatus::kChanged;
  std::string detail;  // the file concerned and the reason, for a message
  // Conflict copies beside the vault that the old key could not open: they
  // stay as they are, under whatever password they were written with.
  std::vector<std::string> copies_left;
  bool changed() const {
    return status == PasswordChangeStatus::kChanged ||
           status == PasswordChangeStatus::kChangedPending;
  }
};

// The keys a new password gets: a fresh salt and the parameters the user has
// now. Throws KeyDerivationError.
DerivedKeys KeysForNewPassword(std::string_view new_password, const KdfParams& current);

// Changes the password of `user`, in the modern form, whose login gave
// `current` and whose lock the caller holds; `new_keys` come from
// KeysForNewPassword. The conflict copies beside the vault that `current`
// opens are merged into it first: nothing could open them afterwards. On any
// status but the two changed ones the password is the old one still. Throws
// only std::bad_alloc.
PasswordChangeResult ChangeMasterPassword(const Paths& paths, const std::string& user,
                                          const Credentials& current, const DerivedKeys& new_keys);

// A classic user's change: the move to the modern form, the classic files
// read with `current_password` and written under `new_keys`, which come from
// NewModernKeys(new password). Throws only std::bad_alloc.
UpgradeResult ChangeClassicPassword(const Paths& paths, const std::string& user,
                                    const Secret& current_password, const DerivedKeys& new_keys);

// The Spanish message for a result other than kChanged.
std::string PasswordChangeMessage(const PasswordChangeResult& result);

}  // namespace pivra
