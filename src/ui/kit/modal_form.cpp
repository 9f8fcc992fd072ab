/*
 * Shows a TForm-derived window modally above its owner: ShowModal runs the main loop until
 * CloseModal clears showing_, then hides the window and returns the stored result. A ModalScope
 * lets a lock end it as kCancel.
 */
#include "ui/kit/modal_form.h"

#include "ui/app/application.h"
#include "ui/kit/modal_gate.h"

namespace pivra {

ModalResult TModalForm::ShowModal(TForm& owner) {
  gtk_window_set_transient_for(gtk_window(), owner.gtk_window());
  gtk_window_set_modal(gtk_window(), TRUE);
  result_ = ModalResult::kNone;
  showing_ = true;
  // A lock ends the showing as "Cancelar" would.
  const ui::ModalScope scope([this] { CloseModal(ModalResult::kCancel); });
  // A lock already under way cancels inside the scope's constructor, so the window is never shown.
  if (!showing_) {
    gtk_window_set_modal(gtk_window(), FALSE);
    return ModalResult::kCancel;
  }
  gtk_widget_show(window_);
  gtk_window_present(gtk_window());
  ui::RunLoopUntil([this] { return !showing_; });
  // If the loop ended without CloseModal, result_ stays kNone, and clearing showing_ makes any
  // later CloseModal a no-op.
  showing_ = false;
  gtk_window_set_modal(gtk_window(), FALSE);
  Hide();
  return result_;
}

void TModalForm::CloseModal(ModalResult result) {
  if (!showing_) return;
  result_ = result;
  showing_ = false;
}

}  // namespace pivra
