/*
 * Builds the new-user window from labels, entries, a strength meter and two flat buttons at fixed
 * positions, then routes both buttons and the desktop's close request to handlers. CREAR USUARIO
 * hands the typed name and both password copies to CreateUser and either shows a message and stays
 * open, or hides, clears its fields and reports `created`. CERRAR and a desktop close clear, hide
 * and report `closed`, so start-up decides which window follows.
 */
#include "ui/windows/new_user_window.h"

#include <cstdint>
#include <string>

#include "accounts/account_store.h"
#include "common/secret.h"
#include "passwords/password_strength.h"
#include "ui/app/app_state.h"
#include "ui/kit/widgets.h"

namespace pivra {
namespace {

constexpr std::uint32_t kBackground = 0xC9FFB7;
constexpr std::uint32_t kLabelColour = 0x2376DC;
// Wider than the design's 462 pixels by a column on the right for the
// strength word: no designed control moves.
constexpr int kClientWidth = 506;

GtkWidget* NewLabel(const char* text) {
  GtkWidget* label = gtk_label_new(text);
  ui::SetFontPixels(label, 15, /*bold=*/true);
  ui::SetForeground(label, ui::ColorFromRgb(kLabelColour));
  // Right-aligned in its box so the colons meet the fields whatever the font.
  gtk_misc_set_alignment(GTK_MISC(label), 1.0f, 0.5f);
  ui::SetAccessibleName(label, text);
  return label;
}

GtkWidget* NewField(const char* accessible_name, bool masked) {
  GtkWidget* field = gtk_entry_new();
  ui::SetFontPixels(field, 15);
  if (masked) {
    gtk_entry_set_visibility(GTK_ENTRY(field), FALSE);
    gtk_entry_set_invisible_char(GTK_ENTRY(field), '*');
  }
  ui::SetAccessibleName(field, accessible_name);
  return field;
}

// A flat text button that never takes the keyboard focus.
GtkWidget* NewFlatButton(const char* text) {
  GtkWidget* button = gtk_button_new_with_label(text);
  gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
  gtk_widget_set_can_focus(button, FALSE);
  ui::SetAccessibleName(button, text);
  return button;
}

// A refusal kind without its own text, kNone included, falls through to the empty string.
const char* RefusalText(CreateUserResult::Refusal why) {
  switch (why) {
    case CreateUserResult::Refusal::kEmptyField:
      return "Tienes que llenar todos los campos";
    case CreateUserResult::Refusal::kPasswordsDiffer:
      return "Las contraseñas no coinciden";
    case CreateUserResult::Refusal::kBadName:
      return "El nombre de usuario no puede contener \"/\" ni ser \".\" o \"..\"";
    case CreateUserResult::Refusal::kNameTaken:
      return "Ya existe un usuario con ese nombre";
    case CreateUserResult::Refusal::kNone:
      break;
  }
  return "";
}

// Wipes a copied password when it goes out of scope.
struct WipeOnExit {
  // Holds a reference, so the guarded string must be declared before the guard and outlive it.
  std::string& text;
  ~WipeOnExit() { WipeString(text); }
};

}  // namespace

TForm3::TForm3() {
  gtk_widget_set_name(window_, "Form3");
  gtk_window_set_title(gtk_window(), "CREAR NUEVO USUARIO...");
  gtk_window_set_resizable(gtk_window(), FALSE);
  gtk_window_set_position(gtk_window(), GTK_WIN_POS_CENTER);
  // No close button; the desktop may still close it (handled like CERRAR).
  gtk_window_set_deletable(gtk_window(), FALSE);
  ui::SetBackground(window_, ui::ColorFromRgb(kBackground));

  GtkWidget* fixed = gtk_fixed_new();
  // The 217-pixel height fits the buttons, whose bottom edge is at 152 + 48 = 200.
  gtk_widget_set_size_request(fixed, kClientWidth, 217);
  gtk_container_add(GTK_CONTAINER(window_), fixed);
  BuildControls(fixed);
  ui::SetTabOrder(fixed, {ed_name_user, ed_crear_pass, ed_repita_pass});
  ui::AlsoFollow(strength_pass, ed_name_user);
  OnClicked<&TForm3::SB_crear_usuarioClick>(SB_crear_usuario, this);
  OnClicked<&TForm3::SB_closeClick>(SB_close, this);
  // A desktop close runs the same handler as CERRAR, so the fields are wiped and `closed` is
  // reported either way.
  OnDeleteEvent<&TForm3::SB_closeClick>(window_, this);
  gtk_widget_show_all(fixed);
}

void TForm3::BuildControls(GtkWidget* fixed) {
  Label2 = NewLabel("Nombre de Usuario :");
  // Each label's right edge lands at about 196 (41 + 155, 63 + 132, 29 + 167), four pixels left of
  // the fields at x 200.
  ui::PlaceLabel(fixed, Label2, 41, 32, 155, 20, ui::LabelGrowth::kLeft);
  ed_name_user = NewField("Nombre de Usuario", false);
  ui::PlaceAt(fixed, ed_name_user, 200, 24, 224, 30);
  Label3 = NewLabel("Crear Passwords :");
  ui::PlaceLabel(fixed, Label3, 63, 67, 132, 20, ui::LabelGrowth::kLeft);
  ed_crear_pass = NewField("Crear Passwords", true);
  ui::PlaceAt(fixed, ed_crear_pass, 200, 59, 224, 30);
  // In the gap between the two password fields; the user name counts as a
  // word an attacker would try.
  strength_pass = ui::NewStrengthMeter(
      ed_crear_pass, [this] { return UserWords({gtk_entry_get_text(GTK_ENTRY(ed_name_user))}); });
  // The bar fills the gap between the password field's bottom edge (59 + 30 = 89) and the confirm
  // field's top at 94; the word ends at 428 + 74 = 502, inside the 506-pixel width.
  ui::PlaceAt(fixed, strength_pass.bar, 200, 90, 224, 3);
  ui::PlaceAt(fixed, strength_pass.word, 428, 84, 74, 15);
  Label4 = NewLabel("Confirmar Passwords :");
  ui::PlaceLabel(fixed, Label4, 29, 102, 167, 20, ui::LabelGrowth::kLeft);
  ed_repita_pass = NewField("Confirmar Passwords", true);
  ui::PlaceAt(fixed, ed_repita_pass, 200, 94, 224, 30);
  SB_crear_usuario = NewFlatButton("CREAR USUARIO");
  ui::PlaceAt(fixed, SB_crear_usuario, 88, 152, 154, 48);
  SB_close = NewFlatButton("CERRAR");
  ui::PlaceAt(fixed, SB_close, 248, 152, 168, 48);
}

void TForm3::ShowNewUser() {
  // Focus is set before showing, so the first keystroke goes to the user-name field.
  gtk_widget_grab_focus(ed_name_user);
  gtk_widget_show(window_);
  gtk_window_present(gtk_window());
}

void TForm3::ClearFields() {
  ui::ClearEntry(ed_name_user);
  ui::ClearEntry(ed_crear_pass);
  ui::ClearEntry(ed_repita_pass);
}

void TForm3::SB_crear_usuarioClick() {
  std::string password = ui::EntryText(ed_crear_pass);
  std::string repeated = ui::EntryText(ed_repita_pass);
  // The guards are declared after the strings and so are destroyed first, wiping both copies on
  // every exit: the early returns below and an exception thrown from CreateUser.
  WipeOnExit wipe_password{password};
  WipeOnExit wipe_repeated{repeated};
  const CreateUserResult result =
      CreateUser(AppPaths(), ui::EntryText(ed_name_user), password, repeated);
  switch (result.kind) {
    case CreateUserResult::Kind::kRefused:
      ui::ShowMessage(gtk_window(), RefusalText(result.refusal));
      return;
    case CreateUserResult::Kind::kFailed:
      ui::ShowError(gtk_window(), result.error);
      return;
    case CreateUserResult::Kind::kCreated:
      break;
  }
  // The window hides and empties itself before reporting, as the Reports comment promises, so the
  // callback may show another window.
  Hide();
  ClearFields();
  if (reports_.created) reports_.created();
}

void TForm3::SB_closeClick() {
  ClearFields();
  Hide();
  if (reports_.closed) reports_.closed();
}

}  // namespace pivra
