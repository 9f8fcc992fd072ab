// The dialog of "Cambiar clave maestra…": the current password, then the new
// one twice, with the strength meter under the first new field. It checks
// what it can before anything is written; the change itself is the caller's.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "accounts/user_key.h"
#include "ui/kit/modal_form.h"
#include "ui/kit/strength_meter.h"
#include "ui/kit/widgets.h"

namespace pivra {

// What the dialog asks of the session once the fields are filled in: the
// new password's keys when `current` is the user's password, else nullopt.
// Runs off the main thread (one or two Argon2id runs); may throw
// KeyDerivationError or fileio::FileError.
using NewKeysMaker = std::function<std::optional<DerivedKeys>(std::string_view current,
                                                              std::string_view new_password)>;

// Shows a fresh dialog modally above `owner` (the main window), which keeps
// it hidden until the next one; `user` counts among the words the strength
// estimate tries. The new password's keys once the current password checked
// out and the new one was typed twice; nullopt when the dialog was closed
// otherwise. The closed dialog keeps no password.
std::optional<DerivedKeys> OpenChangePasswordDialog(TForm& owner, const std::string& user,
                                                    NewKeysMaker make_keys);

class TChangePasswordDialog : public TModalForm {
 public:
  TChangePasswordDialog(std::string user, NewKeysMaker make_keys);

  GtkWidget* label_current;
  GtkWidget* ed_current;
  GtkWidget* label_new;
  GtkWidget* ed_new;
  ui::StrengthMeter strength_new;  // bar under ed_new, word at its right end
  GtkWidget* label_repeat;
  GtkWidget* ed_repeat;
  GtkWidget* button_ok;      // "Aceptar", the default: Enter in a field presses it
  GtkWidget* button_cancel;  // "Cancelar": Escape presses it

  // The keys made by a successful Aceptar, once.
  std::optional<DerivedKeys> TakeNewKeys();
  // Empties the fields and lets go of the maker (and anything it holds).
  void Forget();

  // Handlers.
  void OkClick();
  void CancelClick();

 private:
  void BuildControls(GtkWidget* fixed);
  // Tells `text` and puts the cursor back in `field`, emptied when `clear`.
  void Refuse(const char* text, GtkWidget* field, bool clear);

  std::string user_;
  NewKeysMaker make_keys_;
  std::optional<DerivedKeys> new_keys_;
  ui::PixbufPtr cross_;
};

}  // namespace pivra
