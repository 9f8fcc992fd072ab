// The application's event loop. It runs until the application is told to end
// (the login window closing), and every nested loop of a modal window ends
// with it.
#pragma once

#include <functional>

namespace pivra::ui {

void TerminateApplication();
bool ApplicationTerminated();

// Runs events until `done` holds or the application ends. Used by modal
// windows; the handler that opened them waits here.
void RunLoopUntil(const std::function<bool()>& done);

// Handles every event already waiting, without blocking.
void ProcessMessages();

void ResetApplicationForTesting();

}  // namespace pivra::ui
