#include "interop/address_service.h"

#include <vector>

namespace pivra::interop {
namespace {

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Lower(c);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Each %XX with two hex digits becomes its byte and every other character, '+' included, is copied
// as it is; "%2F" gives "/".
std::string PercentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '%' && k + 2 < text.size() && HexValue(text[k + 1]) >= 0 &&
        HexValue(text[k + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(text[k + 1]) * 16 + HexValue(text[k + 2])));
      k += 2;
    } else {
      out.push_back(text[k]);
    }
  }
  return out;
}

// The address a sign-in page goes on to: its "continue", "go", "next",
// "redirect" or "redirect_to" parameter.
std::string ContinuationOf(std::string_view address) {
  // The first pair whose key is one of these names and which has an '=' wins; later pairs are not
  // read.
  const std::size_t query = address.find('?');
  if (query == std::string_view::npos) return {};
  std::string_view rest = address.substr(query + 1);
  while (!rest.empty()) {
    const std::size_t end = rest.find('&');
    const std::string_view pair = rest.substr(0, end);
    const std::size_t equals = pair.find('=');
    const std::string_view key = pair.substr(0, equals);
    if (equals != std::string_view::npos && (key == "continue" || key == "go" || key == "next" ||
                                             key == "redirect" || key == "redirect_to")) {
      return PercentDecoded(pair.substr(equals + 1));
    }
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  return {};
}

std::string DomainOf(std::string_view address) {
  std::string host = HostOf(address);
  if (host.starts_with("www.")) host.erase(0, 4);
  return host;
}

struct ServiceDomains {
  const TWebService* service;
  std::vector<std::string> domains;
};

const std::vector<ServiceDomains>& CatalogueDomains() {
  // The language initializes this static once, on the first call, even when several threads call
  // at the same time.
  static const std::vector<ServiceDomains> table = [] {
    std::vector<ServiceDomains> out;
    for (const TWebService& service : WebServices()) {
      ServiceDomains row{&service, {}};
      for (const std::string& domain :
           {DomainOf(service.address), DomainOf(ContinuationOf(service.address))}) {
        // An address with no continuation, or with no host, adds no domain, so a row may hold
        // none.
        if (!domain.empty()) row.domains.push_back(domain);
      }
      out.push_back(std::move(row));
    }
    return out;
  }();
  return table;
}

bool IsWithin(std::string_view host, std::string_view domain) {
  if (host == domain) return true;
  // The character before the suffix must be a dot: "a.b.c" is within "b.c", but "ab.c" is not.
  return host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

std::string_view WithoutFinalSlash(std::string_view text) {
  if (text.ends_with('/')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string HostOf(std::string_view address) {
  const std::size_t scheme = address.find("://");
  if (scheme != std::string_view::npos) address.remove_prefix(scheme + 3);
  // Cutting at the path, query or fragment first keeps an '@' there from being taken for a user
  // name.
  address = address.substr(0, address.find_first_of("/?#"));
  const std::size_t at = address.rfind('@');
  if (at != std::string_view::npos) address.remove_prefix(at + 1);
  // A bracketed IPv6 host keeps its colons; in any other host, what follows the last colon is a
  // port.
  if (address.starts_with('[')) {
    address = address.substr(0, address.find(']') + 1);
  } else if (const std::size_t colon = address.rfind(':'); colon != std::string_view::npos) {
    address = address.substr(0, colon);
  }
  if (address.ends_with('.')) address.remove_suffix(1);
  std::string host;
  host.reserve(address.size());
  for (char c : address) {
    // A space or control character anywhere makes the whole host empty.
    if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f') return {};
    host.push_back(Lower(c));
  }
  return host;
}

const TWebService* CatalogueServiceOfHost(std::string_view host) {
  if (host.empty()) return nullptr;
  const TWebService* best = nullptr;
  std::size_t best_length = 0;
  bool shared = false;
  for (const ServiceDomains& row : CatalogueDomains()) {
    for (const std::string& domain : row.domains) {
      if (!IsWithin(host, domain) || domain.size() < best_length) continue;
      // Only a different service makes a tie, so one service listing the same domain twice is no
      // tie; a longer match found later clears an earlier tie.
      if (domain.size() == best_length && best != row.service) {
        shared = true;
      } else if (domain.size() > best_length) {
        shared = false;
      }
      best = row.service;
      best_length = domain.size();
    }
  }
  return shared ? nullptr : best;
}

bool IsCatalogueAddress(const TWebService& service, std::string_view address) {
  // An empty catalogue address never matches, not even an empty `address`; otherwise the
  // comparison is exact, case included.
  return !service.address.empty() &&
         WithoutFinalSlash(service.address) == WithoutFinalSlash(address);
}

}  // namespace pivra::interop
