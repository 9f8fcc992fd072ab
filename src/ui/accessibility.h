// Names for screen readers (and for tests that find controls over ATK).
#pragma once

#include <gtk/gtk.h>

namespace pivra::ui {

void SetAccessibleName(GtkWidget* widget, const char* name);
const char* AccessibleName(GtkWidget* widget);

}  // namespace pivra::ui
