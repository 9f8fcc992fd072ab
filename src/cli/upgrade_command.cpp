// pivra-cli upgrade USER: moves a user in the classic form to the modern one
// (Argon2id and XChaCha20-Poly1305), as the main window's "Cifrado moderno..."
// does.
#include <iostream>

#include "accounts/user_unlock.h"
#include "cli/command_support.h"
#include "cli/commands.h"
#include "vault/user_upgrade.h"

namespace pivra::cli {

int RunUpgrade(const Paths& paths, const CliArgs& args) {
  return Guard([&] {
    RequireUser(paths, args.user);
    if (UserFormOf(paths, args.user) == UserForm::kModern) {
      std::cerr << "pivra-cli: " << UpgradeFailureMessage({UpgradeStatus::kAlreadyModern, ""})
                << "\n";
      return kOk;
    }
    // The user's writer lock goes here, taken as import takes it: an upgrade
    // must be refused while the program (or an import) has the user.
    Secret password;
    if (!Unlock(paths, args.user, password)) return WrongPassword();
    // Held until the new files are in place: an open program would otherwise
    // store its list in the old form over the upgrade.
    const UserLock lock = LockUser(paths, args.user, "vuelva a pedir el cambio");
    const DerivedKeys keys = NewModernKeys(password.view());
    const UpgradeResult result = UpgradeUser(paths, args.user, password, keys);
    if (!result.upgraded() && result.status != UpgradeStatus::kAlreadyModern) {
      throw CommandError(UpgradeFailureMessage(result));
    }
    std::cerr << "pivra-cli: el usuario \"" << args.user
              << "\" usa ahora el cifrado moderno; las versiones anteriores del programa ya "
                 "no lo abren.\n";
    return kOk;
  });
}

}  // namespace pivra::cli
