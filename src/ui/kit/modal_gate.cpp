#include "ui/kit/modal_gate.h"

#include <glib.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace pivra::ui {
namespace {

std::vector<ModalScope*> running;
std::function<void()> pending;
bool closing = false;
guint idle_source = 0;

gboolean RunPending(gpointer) {
  idle_source = 0;
  if (!running.empty()) return G_SOURCE_REMOVE;  // the last scope to go schedules it again
  closing = false;
  std::function<void()> then = std::move(pending);
  pending = nullptr;
  if (then) then();
  return G_SOURCE_REMOVE;
}

void ScheduleWhenUnwound() {
  if (running.empty() && idle_source == 0) idle_source = g_idle_add(RunPending, nullptr);
}

}  // namespace

ModalScope::ModalScope(std::function<void()> cancel) : cancel_(std::move(cancel)) {
  running.push_back(this);
  if (closing) Cancel();
}

ModalScope::~ModalScope() {
  running.erase(std::remove(running.begin(), running.end(), this), running.end());
  if (closing) ScheduleWhenUnwound();
}

void ModalScope::Cancel() {
  if (cancelled_) return;
  cancelled_ = true;
  if (cancel_) cancel_();
}

bool ClosingModals() {
  return closing;
}

int ModalDepth() {
  return static_cast<int>(running.size());
}

void CloseModalsThen(std::function<void()> then) {
  pending = std::move(then);
  closing = true;
  // A cancel may end its loop only later, from the main loop; copied since
  // none may remove itself meanwhile, but be safe all the same.
  const std::vector<ModalScope*> now(running.rbegin(), running.rend());
  for (ModalScope* scope : now) {
    if (std::find(running.begin(), running.end(), scope) != running.end()) scope->Cancel();
  }
  ScheduleWhenUnwound();
}

void ForgetCloseModals() {
  pending = nullptr;
  closing = false;
  if (idle_source != 0) g_source_remove(idle_source);
  idle_source = 0;
}

}  // namespace pivra::ui
