#include "ui/form.h"

namespace pivra {

TForm::TForm() : window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)) {
  // Keep the window alive until this object goes, whatever GTK does with it.
  g_object_ref_sink(window_);
}

TForm::~TForm() {
  owned_.clear();
  gtk_widget_destroy(window_);
  g_object_unref(window_);
}

}  // namespace pivra
