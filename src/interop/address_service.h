// Which service an address belongs to: the catalogue service whose address
// has the same host, or a parent domain of it, else the host itself.
#pragma once

#include <string>
#include <string_view>

#include "vault/web_services.h"

namespace pivra::interop {

// The host of an address, in lower case, without user, port or final dot:
// "https://Ana@Mail.Google.com:443/x" gives "mail.google.com". An address
// without "scheme://" is read from its start ("www.ejemplo.es/entrar").
// Empty when the text holds no host (blanks, nothing before the path).
std::string HostOf(std::string_view address);

// The catalogue service of `host`: the one whose domain (the host of its
// address, or of the page it continues to after signing in, less a leading
// "www.") is the host or a parent domain of it; the longest such domain
// decides. nullptr when none is, or when two services share the best one
// (accounts.google.com signs in to several).
const TWebService* CatalogueServiceOfHost(std::string_view host);

// True when `address` is the catalogue address of `service` but for a final "/".
bool IsCatalogueAddress(const TWebService& service, std::string_view address);

}  // namespace pivra::interop
