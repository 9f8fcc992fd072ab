// What the desktop says that should lock an open session: the screen saver
// or the session's lock starting (org.freedesktop.ScreenSaver and
// org.gnome.ScreenSaver ActiveChanged, logind's Lock for this session), and
// the computer about to sleep (logind's PrepareForSleep). While asked to, it
// holds a logind "delay" inhibitor for sleep, so that the list is stored
// before the computer sleeps. Signals are taken only from the names that own
// those services.
#pragma once

#include <gio/gio.h>

#include <functional>

namespace pivra::ui {

class SessionSignals {
 public:
  struct Reports {
    std::function<void()> screen_locked;
    // true before the sleep, false after the resume.
    std::function<void(bool)> sleeping;
  };
  // Either bus may be null: its signals are then never heard.
  SessionSignals(GDBusConnection* session_bus, GDBusConnection* system_bus, Reports reports);
  ~SessionSignals();
  SessionSignals(const SessionSignals&) = delete;
  SessionSignals& operator=(const SessionSignals&) = delete;

  // Takes the sleep inhibitor (asynchronously) unless it is held already.
  void HoldSleep();
  // Lets the sleep go on.
  void ReleaseSleep();
  bool holding_sleep() const { return inhibitor_fd_ >= 0; }

 private:
  static void OnSignal(GDBusConnection*, const gchar* sender, const gchar* path,
                       const gchar* interface, const gchar* member, GVariant* parameters,
                       gpointer self);
  static void OnSession(GObject* bus, GAsyncResult* result, gpointer self);
  static void OnInhibit(GObject* bus, GAsyncResult* result, gpointer self);
  void Heard(const gchar* interface, const gchar* member, GVariant* parameters);
  guint Subscribe(GDBusConnection* bus, const char* sender, const char* interface,
                  const char* member, const char* path);

  GDBusConnection* session_bus_;
  GDBusConnection* system_bus_;
  Reports reports_;
  GCancellable* cancellable_;
  guint screensaver_id_ = 0;
  guint gnome_screensaver_id_ = 0;
  guint sleep_id_ = 0;
  guint session_lock_id_ = 0;
  int inhibitor_fd_ = -1;
  bool inhibiting_ = false;  // an Inhibit call is on its way
  bool want_inhibitor_ = false;
};

}  // namespace pivra::ui
