/*
 * Sets and reads a widget's screen-reader name on the ATK object GTK gives that widget.
 */
#include "ui/accessibility.h"

namespace pivra::ui {

void SetAccessibleName(GtkWidget* widget, const char* name) {
  atk_object_set_name(gtk_widget_get_accessible(widget), name);
}

const char* AccessibleName(GtkWidget* widget) {
  return atk_object_get_name(gtk_widget_get_accessible(widget));
}

}  // namespace pivra::ui
