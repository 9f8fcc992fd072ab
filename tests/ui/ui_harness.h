// Helpers for the window tests: running the event loop, scripted and real
// boxes, a fresh executable folder per test, and a watchdog.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "ui/kit/form.h"
#include "ui/kit/message_boxes.h"

namespace pivra::test {

// Handles every pending event, then keeps doing so for `settle_ms` so that
// replies from the X server arrive too.
void DrainEvents(int settle_ms = 0);
// Runs events until `done` holds; false after `timeout_ms` without it.
bool WaitUntil(const std::function<bool()>& done, int timeout_ms = 3000);
// Runs `action` from the event loop after `delay_ms` (for example from inside
// a modal loop that the code under test is waiting in).
void RunSoon(std::function<void()> action, int delay_ms = 10);
// Runs `action` from the event loop once the top-level window named `name` is
// shown (after a login's background check, say); fails the test after
// `timeout_ms` without it.
void RunWhenShown(const std::string& name, std::function<void()> action, int timeout_ms = 10000);
// Drops the RunSoon actions and dialog answers still waiting (their test is over).
void CancelPendingActions();
// Shows a window and waits until the X server has mapped it.
void ShowAndWait(GtkWidget* window);
// What a desktop sends when it closes a window.
void SendDeleteEvent(GtkWidget* window);
// A right click on `widget`'s own window at (x, y).
void SendRightClick(GtkWidget* widget, GdkWindow* target, int x, int y);
// Mouse clicks at (x, y) of `target`, with the modifier keys in `state`,
// delivered through GTK's own event dispatch as the X server's would be: a
// click is a press and a release; a double click is what the server reports
// for one (press, release, press, double press, release).
void SendClick(GdkWindow* target, int x, int y, guint button = 1, guint state = 0);
void SendDoubleClick(GdkWindow* target, int x, int y);
// A key pressed and released in `window` (delivered to its focused widget).
void SendKey(GtkWidget* window, guint keyval, guint state = 0);
// Where a key pressed with the cursor at the end of `memo` leaves things: the
// accessible name of the focused widget (empty when the memo keeps the focus)
// and the memo's text.
struct MemoKeyOutcome {
  std::string focus;
  std::string text;
};
MemoKeyOutcome PressKeyAtEndOfMemo(GtkWidget* window, GtkWidget* memo, guint keyval,
                                   guint state = 0);
// The first widget below `root` with that accessible name, or null.
GtkWidget* FindByAccessibleName(GtkWidget* root, const std::string& name);

// The window object of the open top-level window whose widget name is
// `name` ("Form5", "HealthReport"...), the shown one when there are
// several; null when there is none.
TForm* FindTopLevel(const std::string& name);
template <class Form>
Form* FindWindow(const std::string& name) {
  return dynamic_cast<Form*>(FindTopLevel(name));
}

// Records every box and answers from a script (OK when the script is empty).
class RecordingResponder : public ui::BoxResponder {
 public:
  ui::BoxReply Answer(const ui::BoxRecord& box) override;
  void Script(int response, std::string input = {}) { replies_.push_back({response, input}); }

  std::vector<ui::BoxRecord> boxes;

 private:
  std::deque<ui::BoxReply> replies_;
};

// A real dialog as a person would have seen it.
struct SeenDialog {
  bool seen = false;
  std::string title;
  std::string text;
  std::vector<std::string> buttons;
  GtkMessageType type = GTK_MESSAGE_OTHER;
  bool modal = false;
  GtkWindow* transient_for = nullptr;
};
// Waits (from the event loop) for a real dialog to show, records it, types
// `input` into its text field if it has one, and presses `response`.
std::shared_ptr<SeenDialog> AnswerRealDialog(int response, std::string input = {});

// Base fixture: a temporary executable folder holding Pivra_config/users,
// the recording responder, an observed "kill", and a watchdog that fails a
// test stuck in a loop instead of hanging the run.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates Form1..Form3 the way the program does.
  void StartWindows();
  // A user made by the account store itself.
  void AddUser(const std::string& name, const std::string& password);

  std::string ConfigFolder() const { return dir_.path() + "Pivra_config"; }
  std::string UsersFolder() const { return ConfigFolder() + "/users"; }
  std::string UserFolder(const std::string& name) const { return UsersFolder() + "/" + name; }

  TempDir dir_;
  RecordingResponder responder_;
  int kills_ = 0;

 private:
  guint watchdog_ = 0;
};

}  // namespace pivra::test
