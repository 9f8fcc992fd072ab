// How long the whole desktop session has gone without keyboard or pointer
// input, asked of the desktop where it can tell: GNOME's idle monitor, then
// the freedesktop screen saver's idle time, and for an X session the X
// server's own count (MIT-SCREEN-SAVER). Under Wayland the X server sees
// only the input of X programs, so it is not asked there.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <optional>

#include "accounts/idle_lock_timer.h"

namespace pivra::ui {

class DesktopIdle final : public IdleSource {
 public:
  // `bus`: the session bus, or null (then only the X server is asked).
  explicit DesktopIdle(GDBusConnection* bus);
  ~DesktopIdle() override;
  DesktopIdle(const DesktopIdle&) = delete;
  DesktopIdle& operator=(const DesktopIdle&) = delete;

  // Reads the idle time anew, without blocking the windows, then calls
  // `ready` from the main loop; SessionIdle() gives what it read.
  void Refresh(std::function<void()> ready);
  std::optional<std::chrono::milliseconds> SessionIdle() override { return latest_; }

 private:
  enum class Source { kIdleMonitor, kScreenSaver, kXServer, kNone };
  void AskBus();
  void Answered(GVariant* reply, GError* error);
  static void OnReply(GObject* bus, GAsyncResult* result, gpointer self);
  void ReadXServer();
  void Done();

  GDBusConnection* bus_;
  GCancellable* cancellable_;
  Source source_;
  bool asking_ = false;
  std::function<void()> ready_;
  std::optional<std::chrono::milliseconds> latest_;
};

}  // namespace pivra::ui
