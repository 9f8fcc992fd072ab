// "Cifrado moderno..." of the window menu: moves the logged-in user, still in
// the classic form, to the modern one (see vault/user_upgrade.h). The window
// holds the user's lock from the login, so no other writer runs meanwhile.
#include "accounts/user_key.h"
#include "ui/kit/background_work.h"
#include "ui/kit/message_boxes.h"
#include "ui/kit/widgets.h"
#include "ui/main_window/main_window.h"
#include "vault/user_upgrade.h"

namespace pivra {
namespace {

constexpr const char* kTitle = "Cifrado moderno";
constexpr const char* kExplanation =
    "Su lista se guardará con un cifrado moderno, mucho más difícil de atacar si alguien "
    "copia sus archivos, que además avisa si el archivo fue modificado. Sus entradas y su "
    "clave maestra siguen siendo las mismas. Las versiones anteriores de Pivra ya no podrán "
    "abrir este usuario.\n\n"
    "¿Desea pasar a este usuario al cifrado moderno?";
constexpr const char* kDone =
    "Listo: este usuario usa ahora el cifrado moderno. Las versiones anteriores de Pivra ya "
    "no lo abren.";

}  // namespace

void TForm2::OnModernCipher() {
  if (store_.modern() || store_.read_only()) return;
  if (!ui::ConfirmInformation(gtk_window(), kTitle, kExplanation)) return;
  std::optional<DerivedKeys> keys;
  try {
    // The key derivation takes about a second: the window stays drawn.
    const Secret password(store_.master_password().view());
    const ui::WorkEnd end =
        ui::RunInBackground(window_, [&] { keys.emplace(NewModernKeys(password.view())); });
    if (end == ui::WorkEnd::kWindowClosed) {
      keys.reset();  // wiped: nothing is upgraded, and the window closes as it always does
      FormClose();
      return;
    }
  } catch (const KeyDerivationError& error) {
    ui::ShowError(gtk_window(), error.what());
    return;
  }
  // The store goes on in the modern form: the list is stored as vst.datx
  // when the window closes, and the password is no longer kept.
  const UpgradeResult result = store_.UpgradeToModern(std::move(*keys));
  if (!result.upgraded()) {
    ui::ShowMessage(gtk_window(), UpgradeFailureMessage(result));
    return;
  }
  ui::ShowInformation(gtk_window(), kDone);
}

}  // namespace pivra
