/*
 * Builds the password row shared by the add and edit dialogs onto a fixed container. It creates a
 * masked field wired as a password entry, its label, the eye toggle, the generator dice and a
 * strength meter watching the field. Each widget is placed at its own box from PasswordRowPlaces.
 */
#include "ui/dialogs/password_row.h"

#include <utility>

#include "ui/dialogs/password_generator_dialog.h"
#include "ui/kit/secret_clipboard.h"

namespace pivra {
namespace {

void PlaceIn(GtkWidget* fixed, GtkWidget* widget, const ui::FieldBox& box) {
  ui::PlaceAt(fixed, widget, box.x, box.y, box.width, box.height);
}

}  // namespace

PasswordRow PlacePasswordRow(TForm& owner, GtkWidget* fixed, const PasswordRowPlaces& at,
                             const char* caption, const ui::LabelStyle& style,
                             GdkPixbuf* eye_picture, ui::UserWordsSource user_words) {
  PasswordRow row{};
  row.field = ui::NewTextField("Contraseña", /*masked=*/true);
  ui::WirePasswordEntry(row.field);
  row.label = ui::PlaceLabelledField(fixed, row.field, at.field, caption, style);
  row.eye = ui::NewPasswordToggle(eye_picture, "Mostrar contraseña");
  PlaceIn(fixed, row.eye, at.eye);
  // The dice is tied to this row's field and has no user yet; SetPasswordGeneratorUser on row.dice
  // sets whose generator settings it uses.
  row.dice = NewPasswordGeneratorButton(owner, row.field);
  PlaceIn(fixed, row.dice, at.dice);
  row.meter = ui::NewStrengthMeter(row.field, std::move(user_words));
  PlaceIn(fixed, row.meter.bar, at.bar);
  PlaceIn(fixed, row.meter.word, at.word);
  return row;
}

}  // namespace pivra
