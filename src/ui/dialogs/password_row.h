// The password row that the add and edit dialogs share: the masked field with
// its label, the eye that shows it, the dice that opens the generator, and the
// strength meter under it.
#pragma once

#include <gtk/gtk.h>

#include "ui/kit/form.h"
#include "ui/kit/strength_meter.h"
#include "ui/kit/widgets.h"

namespace pivra {

struct PasswordRowPlaces {
  ui::FieldBox field;
  ui::FieldBox eye;
  ui::FieldBox dice;
  ui::FieldBox bar;   // the meter's bar
  ui::FieldBox word;  // the meter's word
};

struct PasswordRow {
  GtkWidget* field;
  GtkWidget* label;
  GtkWidget* eye;
  GtkWidget* dice;
  ui::StrengthMeter meter;
};

// Builds the row on `fixed` of `owner`; `eye_picture` must outlive the row.
PasswordRow PlacePasswordRow(TForm& owner, GtkWidget* fixed, const PasswordRowPlaces& at,
                             const char* caption, const ui::LabelStyle& style,
                             GdkPixbuf* eye_picture, ui::UserWordsSource user_words);

}  // namespace pivra
