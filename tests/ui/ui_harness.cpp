/*
 * Drives GTK window tests by running the event loop by hand, scheduling callbacks on GLib timeouts
 * and injecting synthetic mouse, key and delete events through GTK's own dispatch. RunSoon and
 * AnswerRealDialog record their timeout source ids in pending_actions, and each callback takes its
 * own id out as it runs, so CancelPendingActions removes only sources that are still waiting.
 * UiTest::SetUp builds the config folders in the test's folder, installs the recording responder
 * and kill hook, and arms a watchdog and a process alarm. TearDown undoes these in order:
 * watchdog, pending actions, windows, remaining events, then the process and application state.
 */
#include "ui_harness.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "accounts/account_store.h"
#include "ui/app/app_state.h"
#include "ui/app/application.h"
#include "ui/app/startup.h"
#include "ui/kit/modal_gate.h"
#include "ui/kit/widgets.h"

namespace pivra::test {
namespace {

// The watchdog fires from inside the event loop; the 60-second alarm covers a test blocked where
// no loop runs, since SIGALRM's default action ends the process.
constexpr guint kWatchdogSeconds = 15;
constexpr unsigned kHardLimitSeconds = 60;

// g_get_monotonic_time counts microseconds, so dividing by 1000 gives milliseconds.
gint64 NowMs() {
  return g_get_monotonic_time() / 1000;
}

// Keeps only toplevels that are dialogs and currently visible, in the order GTK lists them;
// g_list_free frees the list cells, not the widgets.
std::vector<GtkWidget*> VisibleDialogs() {
  std::vector<GtkWidget*> dialogs;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w != nullptr; w = w->next) {
    auto* widget = GTK_WIDGET(w->data);
    if (GTK_IS_DIALOG(widget) && gtk_widget_get_visible(widget)) dialogs.push_back(widget);
  }
  g_list_free(windows);
  return dialogs;
}

// Appends the label of each button in the dialog's action area, in child order, to `labels`
// without clearing it.
void CollectButtons(GtkWidget* dialog, std::vector<std::string>& labels) {
  GList* children =
      gtk_container_get_children(GTK_CONTAINER(gtk_dialog_get_action_area(GTK_DIALOG(dialog))));
  for (GList* c = children; c != nullptr; c = c->next) {
    if (GTK_IS_BUTTON(c->data)) labels.emplace_back(gtk_button_get_label(GTK_BUTTON(c->data)));
  }
  g_list_free(children);
}

// Depth-first search that stops at the first entry found, so a dialog with several text fields
// yields the earliest one in child order.
GtkWidget* FindEntry(GtkWidget* root) {
  if (GTK_IS_ENTRY(root)) return root;
  if (!GTK_IS_CONTAINER(root)) return nullptr;
  GtkWidget* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(root));
  for (GList* c = children; c != nullptr && found == nullptr; c = c->next) {
    found = FindEntry(GTK_WIDGET(c->data));
  }
  g_list_free(children);
  return found;
}

// Ids of timeout sources scheduled by RunSoon and AnswerRealDialog that have not run yet.
std::vector<guint> pending_actions;

gboolean RunAction(gpointer data) {
  auto* action = static_cast<std::function<void()>*>(data);
  // The id leaves the list before the action runs, because returning G_SOURCE_REMOVE ends the
  // source and a later g_source_remove on that id would warn.
  std::erase(pending_actions, g_source_get_id(g_main_current_source()));
  (*action)();
  return G_SOURCE_REMOVE;
}

// Destroy notify for RunSoon's sources: frees the heap-held function whether the source ran or was
// cancelled.
void DeleteAction(gpointer data) {
  delete static_cast<std::function<void()>*>(data);
}

// Owned by its timeout source and freed by its destroy notify; `seen` is shared with the caller,
// so the record outlives the source.
struct DialogAnswer {
  std::shared_ptr<SeenDialog> seen;
  int response;
  std::string input;
};

gboolean PollForDialog(gpointer data) {
  auto* answer = static_cast<DialogAnswer*>(data);
  std::vector<GtkWidget*> dialogs = VisibleDialogs();
  // Returning G_SOURCE_CONTINUE keeps the 20 ms poll going until some dialog is visible; no limit
  // is set here, only cancellation or a test's end stops it.
  if (dialogs.empty()) return G_SOURCE_CONTINUE;
  GtkWidget* dialog = dialogs.front();
  SeenDialog& seen = *answer->seen;
  seen.seen = true;
  seen.title = gtk_window_get_title(GTK_WINDOW(dialog));
  seen.modal = gtk_window_get_modal(GTK_WINDOW(dialog));
  seen.transient_for = gtk_window_get_transient_for(GTK_WINDOW(dialog));
  if (GTK_IS_MESSAGE_DIALOG(dialog)) {
    gchar* text = nullptr;
    g_object_get(dialog, "text", &text, "message-type", &seen.type, nullptr);
    // A message dialog with no text yields null, which is stored as an empty string.
    seen.text = text != nullptr ? text : "";
    g_free(text);
  }
  CollectButtons(dialog, seen.buttons);
  if (GtkWidget* entry = FindEntry(dialog)) {
    // The text is set before the response so the dialog's response handling already sees the typed
    // input.
    gtk_entry_set_text(GTK_ENTRY(entry), answer->input.c_str());
  }
  gtk_dialog_response(GTK_DIALOG(dialog), answer->response);
  std::erase(pending_actions, g_source_get_id(g_main_current_source()));
  return G_SOURCE_REMOVE;
}

}  // namespace

// With settle_ms 50, events are drained in passes separated by 5 ms sleeps until 50 ms have
// passed, then once more; with 0 the loop runs one pass without sleeping.
void DrainEvents(int settle_ms) {
  const gint64 until = NowMs() + settle_ms;
  do {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    if (settle_ms > 0) g_usleep(5000);
  } while (NowMs() < until);
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

bool WaitUntil(const std::function<bool()>& done, int timeout_ms) {
  const gint64 until = NowMs() + timeout_ms;
  while (!done()) {
    // The deadline is checked before each pass, so a wait of 3000 ms fails only once more than
    // 3000 ms have gone by with `done` still false.
    if (NowMs() > until) return false;
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    if (!done()) g_usleep(2000);
  }
  return true;
}

void RunSoon(std::function<void()> action, int delay_ms) {
  // The function is moved onto the heap and owned by the source; DeleteAction frees it after the
  // run or on cancellation.
  pending_actions.push_back(
      g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay_ms), RunAction,
                         new std::function<void()>(std::move(action)), DeleteAction));
}

namespace {

// Shared by each re-posted poll; `left_ms` counts down the time left before the test fails.
struct WhenShown {
  std::string name;
  std::function<void()> action;
  int left_ms;
};

// Polled from the event loop: a wait here would hold up the very loop (a
// background check's, say) that must end before the window comes.
void PollWhenShown(const std::shared_ptr<WhenShown>& when) {
  TForm* form = FindTopLevel(when->name);
  if (form != nullptr && form->Visible()) {
    when->action();
    return;
  }
  if (when->left_ms <= 0) {
    ADD_FAILURE() << when->name << " was never shown";
    return;
  }
  // Each retry costs 20 ms: the default 10000 ms gives 500 retries after the first check before
  // the failure is reported.
  when->left_ms -= 20;
  RunSoon([when] { PollWhenShown(when); }, 20);
}

}  // namespace

void RunWhenShown(const std::string& name, std::function<void()> action, int timeout_ms) {
  auto when = std::make_shared<WhenShown>(WhenShown{name, std::move(action), timeout_ms});
  RunSoon([when] { PollWhenShown(when); });
}

void CancelPendingActions() {
  // Removing a source also runs its destroy notify, freeing the pending function or DialogAnswer.
  for (guint id : pending_actions) g_source_remove(id);
  pending_actions.clear();
}

void ShowAndWait(GtkWidget* window) {
  gtk_widget_show(window);
  // Waits up to WaitUntil's default 3000 ms for mapping, then settles 50 ms more so the server's
  // replies are handled.
  EXPECT_TRUE(WaitUntil([window] { return gtk_widget_get_mapped(window) != 0; }));
  DrainEvents(50);
}

void SendDeleteEvent(GtkWidget* window) {
  GdkEvent* event = gdk_event_new(GDK_DELETE);
  // The event holds its own reference on the GdkWindow; gdk_event_free drops it.
  event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
  event->any.send_event = TRUE;
  gtk_main_do_event(event);
  gdk_event_free(event);
}

void SendRightClick(GtkWidget* widget, GdkWindow* target, int x, int y) {
  GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
  event->button.window = GDK_WINDOW(g_object_ref(target));
  event->button.send_event = TRUE;
  event->button.time = GDK_CURRENT_TIME;
  event->button.x = x;
  event->button.y = y;
  event->button.button = 3;
  event->button.device = gdk_device_get_core_pointer();
  // Handed straight to `widget` through gtk_widget_event, not through the main event dispatch that
  // SendClick uses.
  gtk_widget_event(widget, event);
  gdk_event_free(event);
}

namespace {

void SendButtonEvent(GdkWindow* target, GdkEventType type, int x, int y, guint button,
                     guint state) {
  GdkEvent* event = gdk_event_new(type);
  event->button.window = GDK_WINDOW(g_object_ref(target));
  event->button.send_event = TRUE;
  event->button.time = GDK_CURRENT_TIME;
  event->button.x = x;
  event->button.y = y;
  event->button.state = state;
  event->button.button = button;
  event->button.device = gdk_device_get_core_pointer();
  gtk_main_do_event(event);
  gdk_event_free(event);
}

void SendKeyEvent(GtkWidget* window, GdkEventType type, guint keyval, guint state) {
  GdkEvent* event = gdk_event_new(type);
  event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
  event->key.send_event = TRUE;
  event->key.time = GDK_CURRENT_TIME;
  event->key.keyval = keyval;
  event->key.state = state;
  // Key bindings are looked up by the key's code, as the server sends it.
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  // When no key produces `keyval`, the keycode and group stay zero.
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_default(), keyval, &keys, &count) &&
      count > 0) {
    event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    event->key.group = static_cast<guint8>(keys[0].group);
  }
  g_free(keys);
  gtk_main_do_event(event);
  gdk_event_free(event);
}

}  // namespace

void SendClick(GdkWindow* target, int x, int y, guint button, guint state) {
  SendButtonEvent(target, GDK_BUTTON_PRESS, x, y, button, state);
  SendButtonEvent(target, GDK_BUTTON_RELEASE, x, y, button,
                  state | (GDK_BUTTON1_MASK << (button - 1)));
}

void SendDoubleClick(GdkWindow* target, int x, int y) {
  SendClick(target, x, y);
  SendButtonEvent(target, GDK_BUTTON_PRESS, x, y, 1, 0);
  SendButtonEvent(target, GDK_2BUTTON_PRESS, x, y, 1, 0);
  SendButtonEvent(target, GDK_BUTTON_RELEASE, x, y, 1, GDK_BUTTON1_MASK);
}

void SendKey(GtkWidget* window, guint keyval, guint state) {
  SendKeyEvent(window, GDK_KEY_PRESS, keyval, state);
  SendKeyEvent(window, GDK_KEY_RELEASE, keyval, state);
}

MemoKeyOutcome PressKeyAtEndOfMemo(GtkWidget* window, GtkWidget* memo, guint keyval, guint state) {
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(memo));
  GtkTextIter end;
  gtk_text_buffer_get_end_iter(buffer, &end);
  // The cursor goes to the end and the memo takes focus before the key, so the key acts at the end
  // of the memo's text.
  gtk_text_buffer_place_cursor(buffer, &end);
  gtk_widget_grab_focus(memo);
  SendKey(window, keyval, state);
  GtkWidget* now = gtk_window_get_focus(GTK_WINDOW(window));
  return {now == memo ? "" : ui::AccessibleName(now), ui::MemoText(memo)};
}

TForm* FindTopLevel(const std::string& name) {
  TForm* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w != nullptr; w = w->next) {
    GtkWidget* window = GTK_WIDGET(w->data);
    TForm* form = TForm::FromWindow(window);
    if (form == nullptr || name != gtk_widget_get_name(window)) continue;
    // Windows without a TForm are skipped; among those with the name, a visible one replaces an
    // earlier hidden one, otherwise the first match stays.
    if (found == nullptr || (gtk_widget_get_visible(window) && !found->Visible())) found = form;
  }
  g_list_free(windows);
  return found;
}

GtkWidget* FindByAccessibleName(GtkWidget* root, const std::string& name) {
  const char* own = atk_object_get_name(gtk_widget_get_accessible(root));
  if (own != nullptr && name == own) return root;
  if (!GTK_IS_CONTAINER(root)) return nullptr;
  GtkWidget* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(root));
  for (GList* c = children; c != nullptr && found == nullptr; c = c->next) {
    found = FindByAccessibleName(GTK_WIDGET(c->data), name);
  }
  g_list_free(children);
  return found;
}

ui::BoxReply RecordingResponder::Answer(const ui::BoxRecord& box) {
  boxes.push_back(box);
  // Every box is recorded; once the script runs out each answer is OK with empty input.
  if (replies_.empty()) return ui::BoxReply{GTK_RESPONSE_OK, {}};
  ui::BoxReply reply = replies_.front();
  replies_.pop_front();
  return reply;
}

std::shared_ptr<SeenDialog> AnswerRealDialog(int response, std::string input) {
  auto* answer = new DialogAnswer{std::make_shared<SeenDialog>(), response, std::move(input)};
  std::shared_ptr<SeenDialog> seen = answer->seen;
  // Polls every 20 ms; the DialogAnswer is deleted by the lambda when the source ends or is
  // cancelled.
  pending_actions.push_back(
      g_timeout_add_full(G_PRIORITY_DEFAULT, 20, PollForDialog, answer,
                         [](gpointer data) { delete static_cast<DialogAnswer*>(data); }));
  return seen;
}

void UiTest::SetUp() {
  ::alarm(kHardLimitSeconds);  // last resort: a test that blocks outside the loop
  // mkdir fails when the folder exists, so each test must start from a folder without them.
  ASSERT_EQ(::mkdir(ConfigFolder().c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(UsersFolder().c_str(), 0700), 0);
  SetExecutableFolder(dir_.path());
  ui::SetBoxResponderForTesting(&responder_);
  ui::SetKillHookForTesting([this] { ++kills_; });
  watchdog_ = g_timeout_add_seconds(
      kWatchdogSeconds,
      [](gpointer) -> gboolean {
        ADD_FAILURE() << "the test got stuck in an event loop";
        for (GtkWidget* dialog : VisibleDialogs()) {
          gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT);
        }
        ui::TerminateApplication();
        // Returns G_SOURCE_CONTINUE so it fires again every 15 seconds until TearDown removes it.
        return G_SOURCE_CONTINUE;
      },
      nullptr);
}

void UiTest::TearDown() {
  // The watchdog goes first so it cannot fire during cleanup, and pending actions are cancelled
  // before the windows they might touch are destroyed.
  g_source_remove(watchdog_);
  CancelPendingActions();
  DestroyWindows();
  DrainEvents();
  ResetProcessStateForTesting();
  ui::ForgetCloseModals();  // a lock a test left under way ends with it
  ui::ResetApplicationForTesting();
  ui::SetBoxResponderForTesting(nullptr);
  ui::SetKillHookForTesting(nullptr);
  ::alarm(0);
}

void UiTest::StartWindows() {
  CreateWindows();
}

void UiTest::AddUser(const std::string& name, const std::string& password) {
  ASSERT_TRUE(CreateUser(Paths(dir_.path()), name, password, password).created()) << name;
}

}  // namespace pivra::test
