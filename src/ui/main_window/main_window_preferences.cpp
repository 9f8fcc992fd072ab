// "Preferencias…": when the session locks itself, and how long a copied
// password stays on the clipboard.
#include "ui/dialogs/preferences_dialog.h"
#include "ui/kit/secret_clipboard.h"
#include "ui/main_window/auto_lock.h"
#include "ui/main_window/main_window.h"

namespace pivra {

void TForm2::OnPreferences() {
  const std::optional<SessionSettings> chosen =
      ChoosePreferences(*this, store_.login_user(), session_settings_);
  if (!chosen) return;
  session_settings_ = *chosen;
  ui::SetSecretClearSeconds(chosen->clipboard_seconds);
  if (auto_lock_) auto_lock_->ApplySettings(*chosen);
}

}  // namespace pivra
