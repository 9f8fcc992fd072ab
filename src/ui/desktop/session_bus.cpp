#include "ui/desktop/session_bus.h"

#include <cstdlib>
#include <string>

#include "common/file_io.h"

namespace pivra::ui {
namespace {

GDBusConnection* Connect(const std::string& address) {
  GError* error = nullptr;
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (bus == nullptr) {
    g_error_free(error);
    return nullptr;
  }
  // The program's lifetime is not the bus's business.
  g_dbus_connection_set_exit_on_close(bus, FALSE);
  return bus;
}

}  // namespace

// GLib would launch a bus where the environment names none (X11 autolaunch):
// only an address given or the user's standard socket is used.
GDBusConnection* ConnectSessionBus() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
    return *address != '\0' ? Connect(address) : nullptr;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return nullptr;
  const std::string socket = std::string(runtime) + "/bus";
  if (!fileio::Exists(socket)) return nullptr;
  return Connect("unix:path=" + socket);
}

GDBusConnection* ConnectSystemBus() {
  if (const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) {
    return *address != '\0' ? Connect(address) : nullptr;
  }
  const std::string socket = "/run/dbus/system_bus_socket";
  if (!fileio::Exists(socket)) return nullptr;
  return Connect("unix:path=" + socket);
}

}  // namespace pivra::ui
