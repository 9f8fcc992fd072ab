// "Cambiar clave maestra…": the current password, then the new one twice.
// The list is stored first, so that no edit is lost, and the change runs
// under the user's lock; the session then goes on under the new key. A user
// in the classic form changes it by moving to the modern form.
#include <utility>

#include "accounts/user_lock.h"
#include "accounts/user_unlock.h"
#include "ui/app/app_state.h"
#include "ui/dialogs/change_password_dialog.h"
#include "ui/kit/message_boxes.h"
#include "ui/main_window/main_window.h"
#include "vault/password_change.h"
#include "vault/user_upgrade.h"

namespace pivra {
namespace {

constexpr const char* kTitle = "Cambiar clave maestra";
constexpr const char* kClassicOffer =
    "Este usuario usa el cifrado clásico, que guarda la lista con la clave misma: la clave "
    "maestra solo se puede cambiar junto con el paso al cifrado moderno, mucho más difícil de "
    "atacar si alguien copia sus archivos. Las versiones anteriores de Pivra ya no podrán "
    "abrir este usuario.\n\n"
    "¿Desea pasar a este usuario al cifrado moderno con una clave maestra nueva?";
constexpr const char* kNotLocked =
    "El usuario está abierto en otro programa, o no se pudo tomar su bloqueo. La clave maestra "
    "no cambió.";
constexpr const char* kChanged = "La clave maestra se cambió.";
constexpr const char* kChangedToModern =
    "La clave maestra se cambió, y este usuario usa ahora el cifrado moderno. Las versiones "
    "anteriores de Pivra ya no lo abren.";

// The current password is checked as the login checks it, against data.ini;
// the new one keeps the user's limits (a classic user gets today's).
NewKeysMaker KeysMakerFor(const std::string& user) {
  return [user](std::string_view current,
                std::string_view new_password) -> std::optional<DerivedKeys> {
    const std::optional<Credentials> login = UnlockUser(AppPaths(), user, current);
    if (!login) return std::nullopt;
    if (!login->modern()) return NewModernKeys(new_password);
    return KeysForNewPassword(new_password, login->key().params);
  };
}

}  // namespace

void TForm2::OnChangeMasterPassword() {
  if (store_.read_only() || locked_) return;
  if (!store_.modern() && !ui::ConfirmInformation(gtk_window(), kTitle, kClassicOffer)) return;
  std::optional<DerivedKeys> keys =
      OpenChangePasswordDialog(*this, store_.login_user(), KeysMakerFor(store_.login_user()));
  if (!keys || locked_) return;
  // The user's lock is the window's since the login; a window that runs
  // without it takes it for the change.
  UserLock taken;
  if (!lock_.held()) {
    LockAttempt attempt = TakeUserLock(AppPaths(), store_.login_user());
    if (attempt.outcome != LockAttempt::Outcome::kTaken) {
      ui::ShowMessage(gtk_window(), kNotLocked);
      return;
    }
    taken = std::move(attempt.lock);
  }
  // Stored first, as closing stores it: the change seals what is on disk,
  // and no edit may be lost.
  if (load_tried_ && store_.SaveVault(entries_, prompts_) == SaveResult::kFailed) return;
  if (!store_.modern()) {
    const UpgradeResult result = store_.UpgradeToModern(std::move(*keys));
    if (!result.upgraded()) {
      ui::ShowMessage(gtk_window(), UpgradeFailureMessage(result));
      return;
    }
    ui::ShowInformation(gtk_window(), kChangedToModern);
    return;
  }
  const PasswordChangeResult result = store_.ChangePassword(std::move(*keys));
  // The change merged conflict copies into the vault first: the list shows
  // what they brought.
  if (result.changed() && store_.first_activation() && LoadVaultOnce() == OpenResult::kLoaded) {
    RefreshCount();
  }
  if (result.status == PasswordChangeStatus::kChanged) {
    ui::ShowInformation(gtk_window(), kChanged);
  } else {
    ui::ShowMessage(gtk_window(), PasswordChangeMessage(result));
  }
}

}  // namespace pivra
