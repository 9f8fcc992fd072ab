#include "ui/form.h"

namespace pivra {

TForm::TForm() : window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)) {
  // Keep the window alive until this object goes, whatever GTK does with it.
  g_object_ref_sink(window_);
}

TForm::~TForm() {
  DropKeptWindows();
  gtk_widget_destroy(window_);
  g_object_unref(window_);
}

void TForm::KeepForm(const char* slot, std::unique_ptr<TForm> form) {
  for (auto& [name, kept] : kept_) {
    if (name != slot) continue;
    // The new window is in place before the earlier one's destructor runs.
    std::swap(kept, form);
    return;
  }
  kept_.emplace_back(slot, std::move(form));
}

TForm* TForm::KeptForm(const char* slot) const {
  for (const auto& [name, kept] : kept_) {
    if (name == slot) return kept.get();
  }
  return nullptr;
}

void TForm::DropKeptWindows() noexcept {
  // Last kept, first gone.
  while (!kept_.empty()) kept_.pop_back();
}

}  // namespace pivra
