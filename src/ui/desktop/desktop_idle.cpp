/*
 * Reads the session's idle time by trying one source after another and keeping the one that
 * answers: a D-Bus call to GNOME's idle monitor, then one to the freedesktop screen saver, then a
 * synchronous X server query. Refresh starts a reading. Bus calls come back later through OnReply
 * and Answered, while the X read ends at once, and either way Done runs the stored callback. A
 * source that reports itself missing is dropped for good, so source_ only moves forward and ends
 * at kNone when nothing can tell.
 */
#include "ui/desktop/desktop_idle.h"

#include <X11/extensions/scrnsaver.h>
#include <gdk/gdkx.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace pivra::ui {
namespace {

// A call left unanswered this long fails with a timeout error. ServiceMissing does not count that
// error, so the source is kept and only this reading is lost.
constexpr int kReplyTimeoutMs = 2000;

struct BusQuery {
  const char* name;
  const char* path;
  const char* interface;
  const char* method;
  const char* reply_type;
};

constexpr BusQuery kIdleMonitor{"org.gnome.Mutter.IdleMonitor",
                                "/org/gnome/Mutter/IdleMonitor/Core",
                                "org.gnome.Mutter.IdleMonitor", "GetIdletime", "(t)"};
// Milliseconds, as KDE's implementation gives them.
constexpr BusQuery kScreenSaver{"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                "org.freedesktop.ScreenSaver", "GetSessionIdleTime", "(u)"};

bool WaylandSession() {
  const char* type = std::getenv("XDG_SESSION_TYPE");
  return type != nullptr && std::strcmp(type, "wayland") == 0;
}

// An error that says the desktop has no such service: it is not asked again.
bool ServiceMissing(const GError* error) {
  if (error->domain != G_DBUS_ERROR) return false;
  switch (error->code) {
    case G_DBUS_ERROR_SERVICE_UNKNOWN:
    case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
    case G_DBUS_ERROR_UNKNOWN_METHOD:
    case G_DBUS_ERROR_UNKNOWN_OBJECT:
    case G_DBUS_ERROR_UNKNOWN_INTERFACE:
    case G_DBUS_ERROR_NOT_SUPPORTED:
    case G_DBUS_ERROR_ACCESS_DENIED:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The object takes its own reference to the bus. Without a bus both bus sources are skipped and
// the first try is the X server.
DesktopIdle::DesktopIdle(GDBusConnection* bus)
    : bus_(bus != nullptr ? G_DBUS_CONNECTION(g_object_ref(bus)) : nullptr),
      cancellable_(g_cancellable_new()),
      source_(bus != nullptr ? Source::kIdleMonitor : Source::kXServer) {}

DesktopIdle::~DesktopIdle() {
  // A reply still on its way finds the cancellable cancelled and leaves this alone.
  g_cancellable_cancel(cancellable_);
  g_object_unref(cancellable_);
  if (bus_ != nullptr) g_object_unref(bus_);
}

void DesktopIdle::Refresh(std::function<void()> ready) {
  ready_ = std::move(ready);
  // Only the newest ready is kept. The pending answer calls it once, and earlier callbacks are
  // dropped uncalled.
  if (asking_) return;  // the answer on its way serves this call too
  if (source_ == Source::kIdleMonitor || source_ == Source::kScreenSaver) {
    AskBus();
    return;
  }
  ReadXServer();
  Done();
}

void DesktopIdle::AskBus() {
  const BusQuery& q = source_ == Source::kIdleMonitor ? kIdleMonitor : kScreenSaver;
  asking_ = true;
  g_dbus_connection_call(bus_, q.name, q.path, q.interface, q.method, nullptr,
                         G_VARIANT_TYPE(q.reply_type), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                         kReplyTimeoutMs, cancellable_, &DesktopIdle::OnReply, this);
}

void DesktopIdle::OnReply(GObject* bus, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  if (error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    g_error_free(error);  // `self` is gone
    return;
  }
  static_cast<DesktopIdle*>(self)->Answered(reply, error);
}

void DesktopIdle::Answered(GVariant* reply, GError* error) {
  asking_ = false;
  if (reply != nullptr) {
    if (source_ == Source::kIdleMonitor) {
      guint64 ms = 0;
      g_variant_get(reply, "(t)", &ms);
      // Masking the top bit keeps a reading of 2^64−1 from wrapping to a negative count: it
      // becomes 2^63−1 ms.
      latest_ = std::chrono::milliseconds(static_cast<std::int64_t>(ms & INT64_MAX));
    } else {
      guint32 ms = 0;
      g_variant_get(reply, "(u)", &ms);
      latest_ = std::chrono::milliseconds(ms);
    }
    g_variant_unref(reply);
    Done();
    return;
  }
  const bool missing = ServiceMissing(error);
  g_error_free(error);
  if (!missing) {
    // A desktop slow to answer this once: no reading this time.
    latest_.reset();
    Done();
    return;
  }
  // The missing service is dropped for good: the idle monitor gives way to the screen saver, and
  // the screen saver to the X server. Refresh then asks the next source at once with the same
  // ready.
  source_ = source_ == Source::kIdleMonitor ? Source::kScreenSaver : Source::kXServer;
  Refresh(std::move(ready_));
}

void DesktopIdle::ReadXServer() {
  latest_.reset();
  // Once source_ is kNone, every Refresh ends here with no reading.
  if (source_ != Source::kXServer) return;
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || WaylandSession()) {
    source_ = Source::kNone;
    return;
  }
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  int event_base = 0;
  int error_base = 0;
  if (!XScreenSaverQueryExtension(x, &event_base, &error_base)) {
    source_ = Source::kNone;
    return;
  }
  XScreenSaverInfo* info = XScreenSaverAllocInfo();
  // A failed allocation leaves source_ unchanged, so the X server is asked again on the next
  // Refresh.
  if (info == nullptr) return;
  if (XScreenSaverQueryInfo(x, DefaultRootWindow(x), info) != 0) {
    latest_ = std::chrono::milliseconds(info->idle);
  }
  XFree(info);
}

void DesktopIdle::Done() {
  // The callback is taken out and emptied before it runs. A ready that calls Refresh again then
  // stores its new callback instead of overwriting the one still running.
  std::function<void()> ready = std::move(ready_);
  ready_ = nullptr;
  if (ready) ready();
}

}  // namespace pivra::ui
