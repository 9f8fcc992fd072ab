// When an open session locks itself: after the user's time without input
// anywhere in the desktop session, when the screen saver or the session's
// lock starts, before the computer sleeps (holding the sleep back until the
// list is stored), and when the main window is minimized, each as the
// user's preferences say. A source the desktop lacks is simply not heard.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>

#include "accounts/boot_clock.h"
#include "accounts/idle_lock_timer.h"
#include "accounts/session_settings.h"
#include "ui/desktop/desktop_idle.h"
#include "ui/desktop/session_signals.h"

namespace pivra::ui {

class AutoLock {
 public:
  // `lock` locks the session without asking anything; it ends by calling
  // Stop() when the session is locked.
  AutoLock(const SessionSettings& settings, std::function<void()> lock);
  ~AutoLock();
  AutoLock(const AutoLock&) = delete;
  AutoLock& operator=(const AutoLock&) = delete;

  // The session is open: counting starts from now, the sleep is held back.
  void Start();
  // The session is locked: nothing counts, the sleep may go on.
  void Stop();
  void ApplySettings(const SessionSettings& settings);
  // The main window went to an icon.
  void Minimized();
  // One check of the time without input, as the periodic one does; the
  // answer may come later, from the main loop.
  void CheckIdle();

  // Tests: the clock the timer reads (null: the system's), and how often
  // it checks.
  static void SetClockForTesting(BootClock* clock);

 private:
  void Sleeping(bool before);
  void ScreenLocked();
  void InstallActivityWatch();
  static gboolean OnTick(gpointer self);

  SessionSettings settings_;
  std::function<void()> lock_;
  SystemBootClock system_clock_;
  GDBusConnection* session_bus_;
  GDBusConnection* system_bus_;
  std::unique_ptr<DesktopIdle> idle_;
  std::unique_ptr<SessionSignals> signals_;
  std::unique_ptr<IdleLockTimer> timer_;
  guint tick_ = 0;
  bool running_ = false;
};

}  // namespace pivra::ui
