#include "ui/main_window/auto_lock.h"

#include <chrono>
#include <utility>

#include "ui/desktop/session_bus.h"

namespace pivra::ui {
namespace {

constexpr guint kCheckSeconds = 5;

BootClock* clock_for_testing = nullptr;
// The running watch that hears the program's own input, if any.
IdleLockTimer* activity_listener = nullptr;

// Every event of the program's windows passes here first: keys and the
// pointer count as use, whatever the desktop reports.
void SeeEvent(GdkEvent* event, gpointer) {
  switch (event->type) {
    case GDK_KEY_PRESS:
    case GDK_BUTTON_PRESS:
    case GDK_MOTION_NOTIFY:
    case GDK_SCROLL:
      if (activity_listener != nullptr) activity_listener->NoteActivity();
      break;
    default:
      break;
  }
  gtk_main_do_event(event);
}

}  // namespace

void AutoLock::SetClockForTesting(BootClock* clock) {
  clock_for_testing = clock;
}

AutoLock::AutoLock(const SessionSettings& settings, std::function<void()> lock)
    : settings_(settings),
      lock_(std::move(lock)),
      session_bus_(ConnectSessionBus()),
      system_bus_(ConnectSystemBus()),
      idle_(std::make_unique<DesktopIdle>(session_bus_)) {
  signals_ = std::make_unique<SessionSignals>(
      session_bus_, system_bus_,
      SessionSignals::Reports{[this] { ScreenLocked(); },
                              [this](bool before) { Sleeping(before); }});
  gdk_event_handler_set(SeeEvent, nullptr, nullptr);
  tick_ = g_timeout_add_seconds(kCheckSeconds, &AutoLock::OnTick, this);
}

AutoLock::~AutoLock() {
  g_source_remove(tick_);
  activity_listener = nullptr;
  gdk_event_handler_set([](GdkEvent* event, gpointer) { gtk_main_do_event(event); }, nullptr,
                        nullptr);
  signals_.reset();
  idle_.reset();
  if (session_bus_ != nullptr) g_object_unref(session_bus_);
  if (system_bus_ != nullptr) g_object_unref(system_bus_);
}

void AutoLock::Start() {
  running_ = true;
  BootClock& clock = clock_for_testing != nullptr ? *clock_for_testing : system_clock_;
  timer_ =
      std::make_unique<IdleLockTimer>(std::chrono::minutes(settings_.minutes_idle), clock, *idle_);
  activity_listener = timer_.get();
  if (settings_.on_suspend) signals_->HoldSleep();
}

void AutoLock::Stop() {
  running_ = false;
  activity_listener = nullptr;
  timer_.reset();
  signals_->ReleaseSleep();
}

void AutoLock::ApplySettings(const SessionSettings& settings) {
  settings_ = settings;
  if (!running_) return;
  Start();
  if (!settings_.on_suspend) signals_->ReleaseSleep();
}

void AutoLock::Minimized() {
  if (running_ && settings_.on_minimize) lock_();
}

void AutoLock::ScreenLocked() {
  if (running_ && settings_.on_screen_lock) lock_();
}

// Before the sleep the list is stored and the session locked, then the sleep
// may go on; after it, the time asleep counts towards the idle limit.
void AutoLock::Sleeping(bool before) {
  if (!before) {
    CheckIdle();
    if (running_ && settings_.on_suspend) signals_->HoldSleep();
    return;
  }
  if (running_ && settings_.on_suspend) {
    lock_();  // ends with Stop(), which lets the sleep go on
    return;
  }
  signals_->ReleaseSleep();
}

void AutoLock::CheckIdle() {
  if (!running_) return;
  idle_->Refresh([this] {
    if (running_ && timer_ && timer_->ShouldLock()) lock_();
  });
}

gboolean AutoLock::OnTick(gpointer self) {
  static_cast<AutoLock*>(self)->CheckIdle();
  return G_SOURCE_CONTINUE;
}

}  // namespace pivra::ui
