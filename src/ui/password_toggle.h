// The eye button beside a password field: while it is down the field shows
// its text in clear, while it is up every character shows as "*".
#pragma once

#include <gtk/gtk.h>

namespace pivra::ui {

// A toggle button, up, showing `eye` and no text.
GtkWidget* NewPasswordToggle(GdkPixbuf* eye, const char* accessible_name);

// Shows or masks `field` after the toggle's state; the button's click
// handler calls it.
void ApplyPasswordToggle(GtkWidget* toggle, GtkWidget* field);

}  // namespace pivra::ui
