// Hands addresses to the desktop's default web browser: through GIO's
// default handler for the address's scheme, never through a shell, and
// always as a whole URI so that no text can pass for an option of the
// program started.
#pragma once

#include <string>

#include "vault/web_services.h"

namespace pivra::ui {

// The URI given to the browser for an entry's text: the text itself when it
// starts with a URI scheme ("https:", "mailto:"), otherwise "http://" + text.
// A text such as "-x" or "localhost:8080" thus becomes an http address.
std::string AddressForBrowser(const std::string& text);

class BrowserOpener : public AddressOpener {
 public:
  // The result is not looked at: a missing browser is not reported.
  void Open(const std::string& address) override;
};

// The opener the windows use; tests put a recorder in its place (null
// restores the real one).
AddressOpener& AppAddressOpener();
void SetAddressOpenerForTesting(AddressOpener* opener);

}  // namespace pivra::ui
