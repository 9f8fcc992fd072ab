// "Generar contraseña": a modal window that makes a random password from the
// chosen length and character groups, shows it with its strength, and on
// "Usar" puts it into a password field. Nothing goes to the clipboard.
#pragma once

#include <gtk/gtk.h>

#include "ui/kit/modal_form.h"
#include "ui/kit/strength_meter.h"
#include "ui/kit/widgets.h"

namespace pivra {

// Shows a fresh window, kept by `owner`, modally above it. "Usar" puts the
// password shown into `password_field`, whose masking stays as it was, and
// returns true; "Cancelar", Escape or the frame change nothing.
bool RunPasswordGenerator(TForm& owner, GtkWidget* password_field);

// The small dice button to put beside a password field: it opens the window
// above `owner` for `password_field`.
GtkWidget* NewPasswordGeneratorButton(TForm& owner, GtkWidget* password_field);

class TPasswordGenerator : public TModalForm {
 public:
  TPasswordGenerator();

  GtkWidget* spin_length;
  GtkWidget* check_upper;
  GtkWidget* check_lower;
  GtkWidget* check_digits;
  GtkWidget* check_symbols;
  GtkWidget* check_look_alike;
  GtkWidget* preview;  // a read-only field in a fixed-width font
  GtkWidget* button_other;
  ui::StrengthMeter meter;
  GtkWidget* label_no_group;
  GtkWidget* button_cancel;
  GtkWidget* button_use;

  // Handlers.
  void OptionsChanged() { Generate(); }
  void button_otherClick() { Generate(); }
  void button_useClick() { CloseModal(ModalResult::kOk); }
  void button_cancelClick() { CloseModal(ModalResult::kCancel); }

 private:
  GtkWidget* BuildOptions();
  GtkWidget* BuildPreview();
  GtkWidget* BuildButtons();
  void ConnectHandlers();
  void Generate();
};

}  // namespace pivra
