#include "ui/app/application.h"

#include <gtk/gtk.h>

namespace pivra::ui {
namespace {
bool terminated = false;
}

void TerminateApplication() {
  terminated = true;
}
bool ApplicationTerminated() {
  return terminated;
}

void RunLoopUntil(const std::function<bool()>& done) {
  // Each iteration handles at least one event; the condition can only change
  // inside an event's handler, so it is checked after every one.
  while (!terminated && !done()) gtk_main_iteration_do(TRUE);
}

void ProcessMessages() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

void ResetApplicationForTesting() {
  terminated = false;
}

}  // namespace pivra::ui
