/*
 * Builds the eye toggle beside a password entry and applies its state. NewPasswordToggle returns
 * it unpressed; ApplyPasswordToggle shows the entry's text while the toggle is down and masks it
 * while up.
 */
#include "ui/password_toggle.h"

#include "ui/accessibility.h"

namespace pivra::ui {

GtkWidget* NewPasswordToggle(GdkPixbuf* eye, const char* accessible_name) {
  GtkWidget* toggle = gtk_toggle_button_new();
  gtk_container_add(GTK_CONTAINER(toggle), gtk_image_new_from_pixbuf(eye));
  gtk_widget_set_tooltip_text(toggle, "Mostrar u ocultar la contraseña");
  SetAccessibleName(toggle, accessible_name);
  return toggle;
}

void ApplyPasswordToggle(GtkWidget* toggle, GtkWidget* field) {
  const bool down = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(toggle));
  gtk_entry_set_visibility(GTK_ENTRY(field), down ? TRUE : FALSE);
}

}  // namespace pivra::ui
