// A window shown modally above the one that opened it: the handler that shows
// it waits until one of its buttons (or the frame) closes it with a result.
#pragma once

#include "ui/kit/form.h"

namespace pivra {

enum class ModalResult { kNone, kOk, kCancel };

class TModalForm : public TForm {
 public:
  // Shows the window modally above `owner` and returns how it was closed
  // (kNone when the application ended meanwhile). The window is hidden again.
  ModalResult ShowModal(TForm& owner);
  bool ShowingModally() const { return showing_; }

  // Ends the modal showing with `result`.
  void CloseModal(ModalResult result);

 protected:
  TModalForm() = default;

 private:
  bool showing_ = false;
  ModalResult result_ = ModalResult::kNone;
};

}  // namespace pivra
