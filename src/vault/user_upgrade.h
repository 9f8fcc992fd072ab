// Moving a user from the classic form to the modern one, by the user's
// choice. Crash-safe by its order: the new vault files are written first
// (atomically, 0600) and read back; then data.ini is replaced in one step,
// which is the moment the user changes form; only then are the old files
// removed. Killed anywhere, the user logs in with the same password and sees
// every entry: before the switch in the classic form, after it in the modern
// one (old files left behind are removed by the next store).
#pragma once

#include <string>

#include "accounts/paths.h"
#include "accounts/user_key.h"
#include "common/secret.h"

namespace pivra {

enum class UpgradeStatus {
  kUpgraded,       // data.ini and the vault files are in the modern form
  kAlreadyModern,  // nothing to do
  kUnreadable,     // the vault or its backup copy could not be read: nothing changed
  kNotWritten,     // a new file could not be written: nothing changed
  kMismatch,       // a new file did not read back as the list: nothing changed
};

struct UpgradeResult {
  UpgradeStatus status = UpgradeStatus::kUpgraded;
  std::string detail;  // the file concerned and the reason, for a message
  bool upgraded() const { return status == UpgradeStatus::kUpgraded; }
};

// A fresh salt and today's parameters, derived over the password: the keys a
// user gets when upgrading. Throws KeyDerivationError.
DerivedKeys NewModernKeys(std::string_view password);

// Upgrades `user`, whose classic password `password` the caller has checked
// and whose lock the caller holds; `keys` come from NewModernKeys(password),
// or from NewModernKeys(new password) to change the password with the move:
// `password` only reads the classic files.
// The vault (vst.datc, else an old plain vst.dat) and the backup copy are each
// converted as they are on disk. Throws only std::bad_alloc.
UpgradeResult UpgradeUser(const Paths& paths, const std::string& user, const Secret& password,
                          const DerivedKeys& keys);

// The Spanish message for a result that is not kUpgraded.
std::string UpgradeFailureMessage(const UpgradeResult& result);

}  // namespace pivra
