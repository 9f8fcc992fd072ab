// A D-Bus bus of the test's own (dbus-daemon on a private socket), named in
// DBUS_SESSION_BUS_ADDRESS (or, standing for the system bus,
// DBUS_SYSTEM_BUS_ADDRESS) while it lives, and stand-ins for the desktop's
// services on it: GNOME's idle monitor, the screen saver, logind.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <string>

namespace pivra::test {

class PrivateSessionBus {
 public:
  explicit PrivateSessionBus(const char* variable = "DBUS_SESSION_BUS_ADDRESS");
  ~PrivateSessionBus();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  bool running() const { return service_ != nullptr; }
  // Answers org.gnome.Mutter.IdleMonitor.GetIdletime with `idle_ms`
  // (settable later) from now on.
  void ServeIdleMonitor(std::uint64_t idle_ms);
  void SetIdle(std::uint64_t idle_ms) { idle_ms_ = idle_ms; }
  int idle_questions() const { return idle_questions_; }
  // Emits ActiveChanged(active) as the owner of `service`
  // ("org.freedesktop.ScreenSaver" or "org.gnome.ScreenSaver").
  void EmitActiveChanged(const std::string& service, bool active);

  // logind: GetSessionByPID gives kSessionPath; Inhibit hands out one end
  // of a pipe, whose other end tells when every copy of it was closed.
  static constexpr const char* kSessionPath = "/org/freedesktop/login1/session/prueba";
  void ServeLogind();
  int inhibitions() const { return inhibitions_; }
  // True while the last inhibitor handed out is still open somewhere.
  bool InhibitorHeld() const;
  void EmitPrepareForSleep(bool before);
  void EmitSessionLock();

 private:
  void Own(const std::string& name);
  static void OnMethod(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                       GVariant*, GDBusMethodInvocation* invocation, gpointer self);

  static void OnLogind(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                       const gchar* method, GVariant*, GDBusMethodInvocation* invocation,
                       gpointer self);

  const char* variable_;
  GPid daemon_ = 0;
  std::string old_address_;
  bool had_address_ = false;
  GDBusConnection* service_ = nullptr;
  guint monitor_id_ = 0;
  std::uint64_t idle_ms_ = 0;
  int idle_questions_ = 0;
  guint logind_id_ = 0;
  int inhibitions_ = 0;
  int inhibitor_watch_ = -1;  // the read end of the last inhibitor's pipe
};

}  // namespace pivra::test
