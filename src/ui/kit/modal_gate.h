// Every modal loop of the program (a message box, a file chooser, a modal
// window, slow work waited for) runs inside a ModalScope, so that a lock can
// end them all at once, each as its "Cancelar" or "No" would, and act only
// once the outermost one has unwound and nothing of theirs is on the stack.
#pragma once

#include <functional>

namespace pivra::ui {

class ModalScope {
 public:
  // `cancel` ends the loop as its "Cancelar"/"No" would; null for a loop that
  // cannot be cut short (slow work), which is waited for.
  explicit ModalScope(std::function<void()> cancel);
  ~ModalScope();
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;

  // True once a CloseModalsThen asked this loop to end.
  bool cancelled() const { return cancelled_; }

 private:
  friend void CloseModalsThen(std::function<void()> then);

  // Drops a CloseModalsThen still under way, its `then` unrun (whoever asked
  // for it is going away).
  void ForgetCloseModals();
  void Cancel();

  std::function<void()> cancel_;
  bool cancelled_ = false;
};

// True from a CloseModalsThen until its `then` has run: a modal loop that
// would start meanwhile answers "Cancelar" at once instead.
bool ClosingModals();

// How many modal loops are running now.
int ModalDepth();

// Ends every modal loop running, innermost first, and runs `then` from the
// main loop once none is left (soon after the call when none runs). A second
// call while one is under way replaces its `then`.
void CloseModalsThen(std::function<void()> then);

// Drops a CloseModalsThen still under way, its `then` unrun (whoever asked
// for it is going away).
void ForgetCloseModals();

}  // namespace pivra::ui
