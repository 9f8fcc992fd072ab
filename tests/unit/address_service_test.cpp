// Which service an imported address belongs to, and which address "Abrir
// WEB" opens for an entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interop/address_service.h"
#include "vault/entry_web_address.h"

namespace pivra {
namespace {

// HostOf lowercases the host and drops the scheme, user info, port, path, query, fragment and one
// trailing dot. It keeps an IPv6 literal's brackets, accepts an address with no scheme, and gives
// "" for text that is not an address.
TEST(AddressService, HostOfAnAddress) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://Ana@Mail.Google.com:443/x?y#z", "mail.google.com"},
      {"http://192.168.1.1/", "192.168.1.1"},
      {"https://[::1]:8080/", "[::1]"},
      {"www.ejemplo.es/entrar", "www.ejemplo.es"},
      {"android://Xyz12==@com.example.app/", "com.example.app"},
      {"https://ejemplo.es./", "ejemplo.es"},
      {"Correo Personal", ""},
      {"", ""},
  };
  for (const auto& [address, host] : cases) EXPECT_EQ(interop::HostOf(address), host) << address;
}

// A subdomain of a catalogue domain matches. A name that only contains or starts with that domain
// does not ("notfacebook.com", "facebook.com.evil.example").
TEST(AddressService, TheCatalogueServiceOfAHost) {
  const std::pair<const char*, const char*> cases[] = {
      {"www.facebook.com", "Facebook"},
      {"es-la.facebook.com", "Facebook"},  // a parent domain of the catalogue's
      {"mail.google.com", "Gmail"},
      {"drive.google.com", "Google Drive"},  // where its sign-in page continues to
      {"www.youtube.com", "Youtube"},
      {"es.wordpress.com", "Wordpress"},
      {"192.168.1.1", "Modem"},
      {"accounts.google.com", nullptr},  // signs in to three services
      {"notfacebook.com", nullptr},
      {"facebook.com.evil.example", nullptr},
      {"google.com", nullptr},  // the catalogue's Google is google.com.pe
      {"", nullptr},
  };
  for (const auto& [host, name] : cases) {
    const TWebService* row = interop::CatalogueServiceOfHost(host);
    // A missing row and an expected miss both become "(none)", so a single string comparison
    // covers hits and misses.
    EXPECT_EQ(row != nullptr ? std::string(row->name) : std::string("(none)"),
              name != nullptr ? name : "(none)")
        << host;
  }
}

// For a service outside the catalogue, the first "URL:" line is opened, with its blanks and CR
// trimmed. Catalogue services follow their own rule and ignore that line. Lines that do not start
// exactly with "URL:", or that hold no address after it, fall back to opening the servicio text.
TEST(EntryWebAddress, ACommentUrlLineServesAServiceOutsideTheCatalogue) {
  struct Case {
    const char* servicio;
    const char* comentarios;
    const char* opened;
  };
  const Case cases[] = {
      {"Correo Personal", "nota\nURL: https://correo.example/entrar\nURL: https://otra/",
       "https://correo.example/entrar"},
      {"banca.example", "Grupo: x\r\nURL:  https://banca.example/login \r\n",
       "https://banca.example/login"},
      {"Paypal", "URL: https://otra.example/", "https://www.paypal.com/pe/signin"},
      {"Wifi", "URL: http://router/", "Wifi"},  // a catalogue service: its own rule
      {"mi.sitio", "URL:\nURLs: x\n URL: y", "mi.sitio"},
      {"mi.sitio", "", "mi.sitio"},
  };
  // Records every address passed to Open, so each case checks that exactly one address was opened.
  struct Recorder : AddressOpener {
    void Open(const std::string& address) override { opened.push_back(address); }
    std::vector<std::string> opened;
  };
  for (const Case& c : cases) {
    TData e;
    e.servicio = c.servicio;
    e.comentarios = c.comentarios;
    Recorder recorder;
    OpenEntryWeb(e, recorder);
    EXPECT_EQ(recorder.opened, std::vector<std::string>{c.opened}) << c.comentarios;
  }
}

}  // namespace
}  // namespace pivra
