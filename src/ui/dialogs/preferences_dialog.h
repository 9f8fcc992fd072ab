// "Preferencias": when the session locks itself, and how long a copied
// password stays on the clipboard. The user's own file, apart from data.ini.
#pragma once

#include <optional>

#include "accounts/session_settings.h"
#include "ui/kit/modal_form.h"

namespace pivra {

class TPreferencesDialog : public TModalForm {
 public:
  explicit TPreferencesDialog(const SessionSettings& settings);

  GtkWidget* spin_minutes_idle;
  GtkWidget* check_screen_lock;
  GtkWidget* check_suspend;
  GtkWidget* check_minimize;
  GtkWidget* spin_clipboard_seconds;
  GtkWidget* button_aceptar;
  GtkWidget* button_cancelar;

  // What the fields say now.
  SessionSettings Chosen() const;

  void button_aceptarClick() { CloseModal(ModalResult::kOk); }
  void button_cancelarClick() { CloseModal(ModalResult::kCancel); }

 private:
  void BuildWindow(const SessionSettings& settings);
  GtkWidget* BuildLockFrame(const SessionSettings& settings);
  GtkWidget* BuildClipboardFrame(const SessionSettings& settings);
  GtkWidget* BuildButtons();
};

// Shows the dialog above `owner` for `user`; on "Aceptar" stores the choice
// and returns it. A file that cannot be written is told, and nothing changes.
std::optional<SessionSettings> ChoosePreferences(TForm& owner, const std::string& user,
                                                 const SessionSettings& current);

}  // namespace pivra
