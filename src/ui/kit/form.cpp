#include "ui/kit/form.h"

namespace pivra {
namespace {

constexpr const char* kFormKey = "pivra-form";

}  // namespace

TForm::TForm() : window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)) {
  // Keep the window alive until this object goes, whatever GTK does with it.
  g_object_ref_sink(window_);
  g_object_set_data(G_OBJECT(window_), kFormKey, this);
}

TForm::~TForm() {
  DropAdoptedWindows();
  g_object_set_data(G_OBJECT(window_), kFormKey, nullptr);
  gtk_widget_destroy(window_);
  g_object_unref(window_);
}

TForm* TForm::FromWindow(GtkWidget* window) {
  return static_cast<TForm*>(g_object_get_data(G_OBJECT(window), kFormKey));
}

void TForm::AdoptForm(std::unique_ptr<TForm> form, bool (*same_class)(const TForm&)) {
  for (auto& kept : adopted_) {
    if (!same_class(*kept)) continue;
    // The new window is in place before the earlier one's destructor runs.
    std::swap(kept, form);
    return;
  }
  adopted_.push_back(std::move(form));
}

void TForm::DropAdoptedWindows() noexcept {
  // Last adopted, first gone.
  while (!adopted_.empty()) adopted_.pop_back();
}

}  // namespace pivra
