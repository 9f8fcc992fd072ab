// "Generar contraseña": a modal window that makes a random password, from the
// chosen length and characters, or a phrase of common Spanish words; shows it
// whole with its strength and entropy, and on "Usar" puts it into a password
// field. Only "Copiar" puts it on the clipboard. The window opens as the user
// left it the last time.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "accounts/generator_settings.h"
#include "common/secret.h"
#include "ui/kit/modal_form.h"
#include "ui/kit/strength_meter.h"
#include "ui/kit/widgets.h"

namespace pivra {

// Shows a fresh window, kept by `owner`, modally above it, set up as `user`
// left it (the defaults when `user` is empty; nothing is remembered then).
// "Usar" puts the password shown into `password_field`, whose masking stays
// as it was, and returns true; "Cancelar", Escape or the frame change
// nothing. Either way the settings are kept for the next time.
bool RunPasswordGenerator(TForm& owner, GtkWidget* password_field, const std::string& user);

// The small dice button to put beside a password field: it opens the window
// above `owner` for `password_field`, with no user until one is set.
GtkWidget* NewPasswordGeneratorButton(TForm& owner, GtkWidget* password_field);
// Whose settings the button's window uses and keeps.
void SetPasswordGeneratorUser(GtkWidget* generator_button, const std::string& user);

class TPasswordGenerator : public TModalForm {
 public:
  explicit TPasswordGenerator(const GeneratorSettings& settings = {});

  GtkWidget* notebook_mode;  // "Caracteres" and "Frase"
  // Characters.
  GtkWidget* spin_length;
  GtkWidget* check_upper;
  GtkWidget* check_lower;
  GtkWidget* check_digits;
  GtkWidget* check_symbols;
  GtkWidget* check_look_alike;
  GtkWidget* edit_extra;     // "Añadir caracteres"
  GtkWidget* edit_excluded;  // "Excluir caracteres"
  // Phrase.
  GtkWidget* spin_words;
  GtkWidget* edit_separator;
  GtkWidget* check_capitalize;
  // The password offered, in a field never shown whose buffer GTK wipes as
  // it changes; the meter follows it and "Usar" copies it from there.
  GtkWidget* password;
  GtkWidget* preview;  // a label that wraps, in a fixed-width font
  GtkWidget* preview_scroll;
  GtkWidget* button_other;
  GtkWidget* button_copy;
  ui::StrengthMeter meter;
  GtkWidget* label_entropy;  // "Entropía: N bits"
  GtkWidget* label_message;  // why nothing was made, or that it was copied
  GtkWidget* button_cancel;
  GtkWidget* button_use;

  // The settings the controls show now, as they are to be kept.
  GeneratorSettings Settings() const;
  // Empties the password and its preview.
  void ClearPassword();

  // Handlers.
  void OptionsChanged() { Generate(); }
  void button_otherClick() { Generate(); }
  void button_copyClick();
  void button_useClick() { CloseModal(ModalResult::kOk); }
  void button_cancelClick() { CloseModal(ModalResult::kCancel); }

 private:
  GtkWidget* BuildCharacterPage(const GeneratorSettings& settings);
  GtkWidget* BuildPhrasePage(const GeneratorSettings& settings);
  GtkWidget* BuildPreview();
  GtkWidget* BuildButtons();
  void ConnectHandlers();
  void Generate();
  bool PhraseMode() const;
  void Show(const Secret& made, double bits);
  void ShowRefusal(const char* reason);
  void ShowMessage(const std::string& text, bool error);
};

}  // namespace pivra
