/*
 * Starts a private dbus-daemon, points the chosen bus-address variable at it, and opens one
 * connection that plays desktop services for tests. The constructor reads the daemon's address
 * from its output, saves any earlier value of the variable and connects; the destructor
 * unregisters objects, closes the connection, stops and reaps the daemon, then restores or unsets
 * the variable. Each Serve method registers an object from fixed introspection XML before claiming
 * its well-known name. Handlers count calls in fields the test reads back, and each Emit method
 * flushes before returning.
 */
#include "private_session_bus.h"

#include <gio/gunixfdlist.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace pivra::test {
namespace {

// A single method whose uint64 ('t') reply OnMethod fills from idle_ms_.
constexpr char kMonitorXml[] =
    "<node><interface name='org.gnome.Mutter.IdleMonitor'>"
    "<method name='GetIdletime'><arg type='t' direction='out'/></method>"
    "</interface></node>";

// Inhibit takes four strings and returns a descriptor handle ('h'), which OnLogind supplies
// through a Unix fd list.
constexpr char kLogindXml[] =
    "<node><interface name='org.freedesktop.login1.Manager'>"
    "<method name='GetSessionByPID'><arg type='u' direction='in'/>"
    "<arg type='o' direction='out'/></method>"
    "<method name='Inhibit'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='h' direction='out'/></method>"
    "</interface></node>";

}  // namespace

PrivateSessionBus::PrivateSessionBus(const char* variable) : variable_(variable) {
  const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr};
  gint out = -1;
  // On failure service_ stays null, so running() is false and the environment variable is never
  // touched.
  if (!g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH,
                                nullptr, nullptr, &daemon_, nullptr, &out, nullptr, nullptr)) {
    return;
  }
  std::string address;
  char c = 0;
  while (read(out, &c, 1) == 1 && c != '\n') address += c;
  close(out);
  // Saved before setenv overwrites it, so the destructor can put it back.
  if (const char* old = std::getenv(variable_)) {
    had_address_ = true;
    old_address_ = old;
  }
  setenv(variable_, address.c_str(), 1);
  // MESSAGE_BUS_CONNECTION performs the bus handshake that RequestName in Own needs; on failure
  // the result is null.
  service_ = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
}

PrivateSessionBus::~PrivateSessionBus() {
  // Objects are unregistered while the connection is still open.
  if (service_ != nullptr) {
    if (monitor_id_ != 0) g_dbus_connection_unregister_object(service_, monitor_id_);
    if (logind_id_ != 0) g_dbus_connection_unregister_object(service_, logind_id_);
    g_dbus_connection_close_sync(service_, nullptr, nullptr);
    g_object_unref(service_);
  }
  if (daemon_ != 0) {
    // waitpid reaps the daemon after SIGTERM, so no zombie outlives the test.
    kill(daemon_, SIGTERM);
    waitpid(daemon_, nullptr, 0);
    g_spawn_close_pid(daemon_);
  }
  if (inhibitor_watch_ >= 0) close(inhibitor_watch_);
  if (had_address_) {
    setenv(variable_, old_address_.c_str(), 1);
  } else {
    unsetenv(variable_);
  }
}

void PrivateSessionBus::Own(const std::string& name) {
  // Flags 0 ask for the name without replacing or queueing options; only the reply's reference is
  // released.
  GVariant* reply = g_dbus_connection_call_sync(
      service_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", name.c_str(), 0u), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  if (reply != nullptr) g_variant_unref(reply);
}

void PrivateSessionBus::ServeIdleMonitor(std::uint64_t idle_ms) {
  idle_ms_ = idle_ms;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kMonitorXml, nullptr);
  // The user data is this, which OnMethod casts back to reach idle_ms_ and the counter.
  static const GDBusInterfaceVTable vtable{&PrivateSessionBus::OnMethod, nullptr, nullptr, {}};
  monitor_id_ =
      g_dbus_connection_register_object(service_, "/org/gnome/Mutter/IdleMonitor/Core",
                                        node->interfaces[0], &vtable, this, nullptr, nullptr);
  g_dbus_node_info_unref(node);
  Own("org.gnome.Mutter.IdleMonitor");
}

void PrivateSessionBus::OnMethod(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar*, GVariant*, GDBusMethodInvocation* invocation,
                                 gpointer self) {
  auto* bus = static_cast<PrivateSessionBus*>(self);
  // Counts every call; GetIdletime is the only method in kMonitorXml.
  ++bus->idle_questions_;
  g_dbus_method_invocation_return_value(invocation,
                                        g_variant_new("(t)", static_cast<guint64>(bus->idle_ms_)));
}

void PrivateSessionBus::EmitActiveChanged(const std::string& service, bool active) {
  Own(service);
  // For example "org.freedesktop.ScreenSaver" becomes "/org/freedesktop/ScreenSaver".
  const std::string path = "/" + service;
  std::string object_path;
  for (char c : path) object_path += c == '.' ? '/' : c;
  g_dbus_connection_emit_signal(service_, nullptr, object_path.c_str(), service.c_str(),
                                "ActiveChanged", g_variant_new("(b)", active ? TRUE : FALSE),
                                nullptr);
  // Flushing pushes the signal out to the daemon before the test goes on to check its effect.
  g_dbus_connection_flush_sync(service_, nullptr, nullptr);
}

void PrivateSessionBus::ServeLogind() {
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kLogindXml, nullptr);
  static const GDBusInterfaceVTable vtable{&PrivateSessionBus::OnLogind, nullptr, nullptr, {}};
  logind_id_ = g_dbus_connection_register_object(
      service_, "/org/freedesktop/login1", node->interfaces[0], &vtable, this, nullptr, nullptr);
  g_dbus_node_info_unref(node);
  Own("org.freedesktop.login1");
}

void PrivateSessionBus::OnLogind(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar* method, GVariant*, GDBusMethodInvocation* invocation,
                                 gpointer self) {
  auto* bus = static_cast<PrivateSessionBus*>(self);
  // Any other method name is answered as Inhibit.
  if (std::string(method) == "GetSessionByPID") {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", kSessionPath));
    return;
  }
  ++bus->inhibitions_;
  int ends[2];
  if (pipe(ends) != 0) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed",
                                               "pipe");
    return;
  }
  // Only the newest inhibitor is watched; the previous read end is closed.
  if (bus->inhibitor_watch_ >= 0) close(bus->inhibitor_watch_);
  bus->inhibitor_watch_ = ends[0];
  // The list holds the write end, so once the reply is sent, the client's copy decides when the
  // pipe closes.
  GUnixFDList* fds = g_unix_fd_list_new_from_array(&ends[1], 1);  // takes the write end
  // Handle 0 is the index of the single descriptor in the list.
  g_dbus_method_invocation_return_value_with_unix_fd_list(invocation, g_variant_new("(h)", 0), fds);
  g_object_unref(fds);
}

bool PrivateSessionBus::InhibitorHeld() const {
  if (inhibitor_watch_ < 0) return false;
  pollfd watch{inhibitor_watch_, POLLIN, 0};
  // With timeout 0, poll returns 0 while the write end is open; end of file makes it 1, and an
  // error gives -1, both false.
  return poll(&watch, 1, 0) == 0;  // no end of file yet
}

void PrivateSessionBus::EmitPrepareForSleep(bool before) {
  g_dbus_connection_emit_signal(service_, nullptr, "/org/freedesktop/login1",
                                "org.freedesktop.login1.Manager", "PrepareForSleep",
                                g_variant_new("(b)", before ? TRUE : FALSE), nullptr);
  g_dbus_connection_flush_sync(service_, nullptr, nullptr);
}

void PrivateSessionBus::EmitSessionLock() {
  g_dbus_connection_emit_signal(service_, nullptr, kSessionPath, "org.freedesktop.login1.Session",
                                "Lock", nullptr, nullptr);
  g_dbus_connection_flush_sync(service_, nullptr, nullptr);
}

}  // namespace pivra::test
