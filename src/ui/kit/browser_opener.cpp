#include "ui/kit/browser_opener.h"

#include <gio/gio.h>

namespace pivra::ui {
namespace {

AddressOpener* test_opener = nullptr;

bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

// True when `text` begins with a scheme and a colon. "host:8080" is a host
// and a port, not a scheme.
bool HasUriScheme(const std::string& text) {
  char* scheme = g_uri_parse_scheme(text.c_str());
  if (scheme == nullptr) return false;
  const std::size_t after_colon = std::char_traits<char>::length(scheme) + 1;
  g_free(scheme);
  return after_colon >= text.size() || !IsAsciiDigit(text[after_colon]);
}

}  // namespace

std::string AddressForBrowser(const std::string& text) {
  if (HasUriScheme(text)) return text;
  return "http://" + text;
}

void BrowserOpener::Open(const std::string& address) {
  // Always the desktop's web browser, whatever scheme the text names: a
  // service text must not start some other registered handler.
  GAppInfo* browser = g_app_info_get_default_for_uri_scheme("http");
  if (browser == nullptr) return;  // no browser: nothing opens, as with a failed open
  const std::string uri = AddressForBrowser(address);
  GList uris{const_cast<char*>(uri.c_str()), nullptr, nullptr};
  GError* error = nullptr;
  // GIO starts the browser with the URI as one argument of its command line
  // (no shell); the URI always begins with a scheme, never with "-".
  if (!g_app_info_launch_uris(browser, &uris, nullptr, &error)) g_clear_error(&error);
  g_object_unref(browser);
}

AddressOpener& AppAddressOpener() {
  static BrowserOpener browser;
  return test_opener != nullptr ? *test_opener : browser;
}

void SetAddressOpenerForTesting(AddressOpener* opener) {
  test_opener = opener;
}

}  // namespace pivra::ui
