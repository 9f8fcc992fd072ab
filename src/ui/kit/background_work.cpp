#include "ui/kit/background_work.h"

#include <atomic>
#include <exception>
#include <thread>
#include <utility>

#include "ui/kit/modal_gate.h"
#include "ui/kit/widgets.h"

namespace pivra::ui {
namespace {

std::function<void()> test_hook;

// Holds the person's input to the window while it lives: its content takes
// no clicks (and is drawn insensitive: the window is busy), and its keys go
// nowhere, shortcuts included. A close of the window is noted instead of done.
// The focus comes back where it was.
class InputHeld {
 public:
  explicit InputHeld(GtkWidget* window)
      : window_(window),
        content_(gtk_bin_get_child(GTK_BIN(window))),
        focus_(gtk_window_get_focus(GTK_WINDOW(window))) {
    // "event" comes before the signal of each kind of event ("key-press-event",
    // "delete-event"), and a TRUE from it keeps that signal from being sent.
    handler_ = g_signal_connect(window_, "event", G_CALLBACK(Intercept), &closed_);
    if (focus_ != nullptr) g_object_add_weak_pointer(G_OBJECT(focus_), WeakSlot(&focus_));
    if (content_ != nullptr) gtk_widget_set_sensitive(content_, FALSE);
  }
  ~InputHeld() {
    g_signal_handler_disconnect(window_, handler_);
    if (content_ != nullptr) gtk_widget_set_sensitive(content_, TRUE);
    if (focus_ != nullptr) {
      g_object_remove_weak_pointer(G_OBJECT(focus_), WeakSlot(&focus_));
      gtk_widget_grab_focus(focus_);
    }
  }
  InputHeld(const InputHeld&) = delete;
  InputHeld& operator=(const InputHeld&) = delete;

  bool closed() const { return closed_; }

 private:
  static gboolean Intercept(GtkWidget*, GdkEvent* event, gpointer closed) {
    switch (event->type) {
      case GDK_DELETE:
        *static_cast<bool*>(closed) = true;
        return TRUE;
      case GDK_KEY_PRESS:
      case GDK_KEY_RELEASE:
        return TRUE;
      default:
        return FALSE;
    }
  }
  static gpointer* WeakSlot(GtkWidget** slot) { return reinterpret_cast<gpointer*>(slot); }

  GtkWidget* window_;
  GtkWidget* content_;
  GtkWidget* focus_;
  gulong handler_ = 0;
  bool closed_ = false;
};

}  // namespace

WorkEnd RunInBackground(GtkWidget* window, const std::function<void()>& work) {
  const BusyCursor busy(window);
  const InputHeld held(window);
  // Cannot be cut short: a lock waits for it.
  const ModalScope scope(nullptr);
  std::exception_ptr failure;
  std::atomic<bool> done = false;
  std::thread worker([&] {
    try {
      if (test_hook) test_hook();
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    done = true;
    // Wakes the event loop below: an idle source that does nothing.
    g_idle_add(
        +[](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr);
  });
  // Not ended by the application's end: the thread uses this frame's state.
  while (!done) gtk_main_iteration_do(TRUE);
  worker.join();
  if (held.closed()) return WorkEnd::kWindowClosed;
  if (failure) std::rethrow_exception(failure);
  return WorkEnd::kDone;
}

void SetBackgroundWorkHookForTesting(std::function<void()> hook) {
  test_hook = std::move(hook);
}

}  // namespace pivra::ui
