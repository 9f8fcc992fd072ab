// Slow work (a key derivation) run off the GTK main thread, so that the
// windows stay drawn while it runs.
#pragma once

#include <gtk/gtk.h>

#include <functional>

namespace pivra::ui {

// How work run in the background ended.
enum class WorkEnd {
  kDone,          // the work ran to its end (or threw: the exception is rethrown)
  kWindowClosed,  // `window` was closed meanwhile: the caller drops the result
                  // and closes the window as the person asked
};

// Runs `work` on a thread of its own while the event loop goes on: `window`
// keeps redrawing, shows a busy pointer and its content drawn insensitive,
// and its input (clicks, keys, shortcuts) is held until the work ends, so
// that no second click starts it again. A close of `window` meanwhile is
// noted: the work cannot be cut short, so it is waited for (seconds at most),
// and then kWindowClosed tells the caller to drop what it made. An exception
// thrown by the work is rethrown here, unless the window was closed.
WorkEnd RunInBackground(GtkWidget* window, const std::function<void()>& work);

// Tests: runs on the work's thread before each work (to hold it back).
void SetBackgroundWorkHookForTesting(std::function<void()> hook);

}  // namespace pivra::ui
