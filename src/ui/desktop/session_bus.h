// The desktop session's and the system's message buses, when there are any.
// The program never starts a bus of its own: without one, the lock sources
// that need it are simply absent.
#pragma once

#include <gio/gio.h>

namespace pivra::ui {

// A new connection to the session bus named by the environment, or null.
// The caller unrefs it.
GDBusConnection* ConnectSessionBus();
// The same for the system bus (logind), or null.
GDBusConnection* ConnectSystemBus();

}  // namespace pivra::ui
