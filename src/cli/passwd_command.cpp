// pivra-cli passwd USER: changes a user's master password. A user in the
// classic form moves to the modern one with the new password, since the
// classic form keys its vault from the password itself.
#include <iostream>
#include <optional>

#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/password_input.h"
#include "cli/terminal_text.h"
#include "vault/password_change.h"

namespace pivra::cli {
namespace {

constexpr char kNewPrompt[] = "Contraseña maestra nueva: ";
constexpr char kRepeatPrompt[] = "Repita la contraseña maestra nueva: ";

// The new password, typed twice. Two that differ, or an empty one, end the
// command before anything is written.
Secret ReadNewPassword() {
  Secret typed = ReadPassword(kNewPrompt);
  const Secret again = ReadPassword(kRepeatPrompt);
  if (typed.view() != again.view()) {
    throw CommandError("las dos claves nuevas no coinciden; no se cambió nada");
  }
  if (typed.empty()) throw CommandError("la clave nueva está vacía; no se cambió nada");
  return typed;
}

void ChangeModern(const Paths& paths, const std::string& user, const Credentials& current,
                  const Secret& new_password) {
  const DerivedKeys keys = KeysForNewPassword(new_password.view(), current.key().params);
  const PasswordChangeResult result = ChangeMasterPassword(paths, user, current, keys);
  for (const std::string& copy : result.copies_left) {
    std::cerr << "pivra-cli: aviso: " << EscapeForTerminal(copy)
              << ": no se pudo abrir con la clave anterior y queda como estaba.\n";
  }
  if (!result.changed()) throw CommandError(PasswordChangeMessage(result));
  if (result.status == PasswordChangeStatus::kChangedPending) {
    std::cerr << "pivra-cli: aviso: " << PasswordChangeMessage(result) << "\n";
  }
}

void ChangeClassic(const Paths& paths, const std::string& user, const Secret& current_password,
                   const Secret& new_password) {
  const DerivedKeys keys = NewModernKeys(new_password.view());
  const UpgradeResult result = ChangeClassicPassword(paths, user, current_password, keys);
  if (!result.upgraded()) throw CommandError(UpgradeFailureMessage(result));
}

}  // namespace

int RunPasswd(const Paths& paths, const CliArgs& args) {
  return Guard([&] {
    RequireUser(paths, args.user);
    // Held from before the current password is checked until the new files
    // are in place: an open program would otherwise store its list under
    // the old key over the change.
    const UserLock lock = LockUser(paths, args.user, "vuelva a cambiar la clave");
    Secret current_password;
    const std::optional<Credentials> current = Unlock(paths, args.user, current_password);
    if (!current) return WrongPassword();
    const std::string shown = EscapeForTerminal(args.user);
    if (!current->modern()) {
      std::cerr << "pivra-cli: el usuario \"" << shown
                << "\" usa el cifrado clásico: al cambiar la clave pasa al cifrado moderno "
                   "(Argon2id), y las versiones anteriores del programa ya no lo abren.\n";
    }
    const Secret new_password = ReadNewPassword();
    if (current->modern()) {
      ChangeModern(paths, args.user, *current, new_password);
    } else {
      ChangeClassic(paths, args.user, current_password, new_password);
    }
    std::cerr << "pivra-cli: la clave maestra de \"" << shown
              << "\" cambió; la anterior ya no abre la bóveda.\n";
    return kOk;
  });
}

}  // namespace pivra::cli
