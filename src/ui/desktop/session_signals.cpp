/*
 * Turns desktop and logind D-Bus signals into two reports: screen_locked, when a screen saver
 * turns on or logind sends this session's Lock, and sleeping, before and after a suspend. Signals
 * on both buses go through OnSignal and Heard. The Lock subscription is added only once the
 * asynchronous GetSessionByPID reply in OnSession gives the session's path. HoldSleep and
 * ReleaseSleep keep a logind "delay" inhibitor descriptor, whose asynchronous request may cross a
 * release. All pending calls share one cancellable, which the destructor cancels before anything
 * else is torn down.
 */
#include "ui/desktop/session_signals.h"

#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <cstring>
#include <utility>

namespace pivra::ui {
namespace {

constexpr char kLogin[] = "org.freedesktop.login1";
constexpr char kLoginPath[] = "/org/freedesktop/login1";
constexpr char kLoginManager[] = "org.freedesktop.login1.Manager";
constexpr char kLoginSession[] = "org.freedesktop.login1.Session";

GDBusConnection* Ref(GDBusConnection* bus) {
  return bus != nullptr ? G_DBUS_CONNECTION(g_object_ref(bus)) : nullptr;
}

bool Cancelled(const GError* error) {
  return error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

}  // namespace

// Each bus gets its own reference. A null bus leaves out the sources that need it, and a null
// system bus also leaves out the sleep inhibitor.
SessionSignals::SessionSignals(GDBusConnection* session_bus, GDBusConnection* system_bus,
                               Reports reports)
    : session_bus_(Ref(session_bus)),
      system_bus_(Ref(system_bus)),
      reports_(std::move(reports)),
      cancellable_(g_cancellable_new()) {
  if (session_bus_ != nullptr) {
    screensaver_id_ = Subscribe(session_bus_, "org.freedesktop.ScreenSaver",
                                "org.freedesktop.ScreenSaver", "ActiveChanged", nullptr);
    gnome_screensaver_id_ = Subscribe(session_bus_, "org.gnome.ScreenSaver",
                                      "org.gnome.ScreenSaver", "ActiveChanged", nullptr);
  }
  if (system_bus_ != nullptr) {
    // The session's object path arrives later in OnSession, so Lock is not heard until that reply
    // has come.
    sleep_id_ = Subscribe(system_bus_, kLogin, kLoginManager, "PrepareForSleep", kLoginPath);
    // This process's own session, whose Lock the desktop sends.
    g_dbus_connection_call(system_bus_, kLogin, kLoginPath, kLoginManager, "GetSessionByPID",
                           g_variant_new("(u)", static_cast<guint32>(getpid())),
                           G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable_,
                           &SessionSignals::OnSession, this);
  }
}

SessionSignals::~SessionSignals() {
  // Cancelling first makes a reply still on its way return without touching this object, so no
  // Lock subscription can be added after the ones below are removed. An id of 0 was never
  // subscribed.
  g_cancellable_cancel(cancellable_);
  g_object_unref(cancellable_);
  for (guint id : {screensaver_id_, gnome_screensaver_id_}) {
    if (id != 0) g_dbus_connection_signal_unsubscribe(session_bus_, id);
  }
  for (guint id : {sleep_id_, session_lock_id_}) {
    if (id != 0) g_dbus_connection_signal_unsubscribe(system_bus_, id);
  }
  // Closing the descriptor ends the logind inhibitor, which lets a delayed sleep go on.
  if (inhibitor_fd_ >= 0) close(inhibitor_fd_);
  if (session_bus_ != nullptr) g_object_unref(session_bus_);
  if (system_bus_ != nullptr) g_object_unref(system_bus_);
}

guint SessionSignals::Subscribe(GDBusConnection* bus, const char* sender, const char* interface,
                                const char* member, const char* path) {
  // `this` is the user data and there is no destroy notify, so every subscription must be removed
  // before the object goes, as the destructor does.
  return g_dbus_connection_signal_subscribe(bus, sender, interface, member, path, nullptr,
                                            G_DBUS_SIGNAL_FLAGS_NONE, &SessionSignals::OnSignal,
                                            this, nullptr);
}

void SessionSignals::OnSignal(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
                              const gchar* member, GVariant* parameters, gpointer self) {
  static_cast<SessionSignals*>(self)->Heard(interface, member, parameters);
}

void SessionSignals::Heard(const gchar* interface, const gchar* member, GVariant* parameters) {
  // Lock carries no arguments, so it is matched before the (b) check below, which would otherwise
  // drop it.
  if (std::strcmp(member, "Lock") == 0 && std::strcmp(interface, kLoginSession) == 0) {
    if (reports_.screen_locked) reports_.screen_locked();
    return;
  }
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
  gboolean on = FALSE;
  g_variant_get(parameters, "(b)", &on);
  if (std::strcmp(member, "ActiveChanged") == 0) {
    // Only the screen saver turning on counts; its turning off is ignored.
    if (on && reports_.screen_locked) reports_.screen_locked();
  } else if (std::strcmp(member, "PrepareForSleep") == 0) {
    // The value is true just before the machine sleeps and false after it wakes.
    if (reports_.sleeping) reports_.sleeping(on != FALSE);
  }
}

void SessionSignals::OnSession(GObject* bus, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  if (reply == nullptr) {
    // Not in a logind session (or cancelled): no session lock to hear.
    g_error_free(error);
    return;
  }
  // This point is reached only with a reply, and a cancelled call never gives one, so the object
  // still exists here.
  auto* signals = static_cast<SessionSignals*>(self);
  const gchar* path = nullptr;
  g_variant_get(reply, "(&o)", &path);
  signals->session_lock_id_ =
      signals->Subscribe(signals->system_bus_, kLogin, kLoginSession, "Lock", path);
  g_variant_unref(reply);
}

void SessionSignals::HoldSleep() {
  want_inhibitor_ = true;
  // want_inhibitor_ is set before the early returns, so a call already on its way keeps its
  // descriptor. For example, HoldSleep, ReleaseSleep, HoldSleep before the reply makes a single
  // call, and the one descriptor it brings is kept.
  if (system_bus_ == nullptr || inhibitor_fd_ >= 0 || inhibiting_) return;
  inhibiting_ = true;
  g_dbus_connection_call_with_unix_fd_list(
      system_bus_, kLogin, kLoginPath, kLoginManager, "Inhibit",
      g_variant_new("(ssss)", "sleep", "Pivra", "Guardar y bloquear la lista antes de suspender",
                    "delay"),
      G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, cancellable_,
      &SessionSignals::OnInhibit, this);
}

void SessionSignals::OnInhibit(GObject* bus, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  GUnixFDList* fds = nullptr;
  GVariant* reply =
      g_dbus_connection_call_with_unix_fd_list_finish(G_DBUS_CONNECTION(bus), &fds, result, &error);
  // A cancelled call means the object is gone, so only what the call itself returned is freed.
  if (Cancelled(error)) {
    g_error_free(error);
    if (fds != nullptr) g_object_unref(fds);
    return;
  }
  auto* signals = static_cast<SessionSignals*>(self);
  signals->inhibiting_ = false;
  if (reply == nullptr) {
    g_error_free(error);  // no logind to ask: the lock at resume still covers the sleep
    return;
  }
  gint32 index = -1;
  g_variant_get(reply, "(h)", &index);
  g_variant_unref(reply);
  // The (h) reply is an index into the attached descriptor list, not a descriptor. A missing list
  // or a bad index gives -1.
  const int fd = fds != nullptr ? g_unix_fd_list_get(fds, index, nullptr) : -1;
  if (fds != nullptr) g_object_unref(fds);
  if (fd < 0) return;
  if (!signals->want_inhibitor_) {
    close(fd);  // released while the call was on its way
    return;
  }
  signals->inhibitor_fd_ = fd;
}

void SessionSignals::ReleaseSleep() {
  want_inhibitor_ = false;
  // With no descriptor held, only the wish is dropped. A call still on its way then closes its
  // descriptor as soon as it arrives.
  if (inhibitor_fd_ < 0) return;
  close(inhibitor_fd_);
  inhibitor_fd_ = -1;
}

}  // namespace pivra::ui
