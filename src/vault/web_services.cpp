/*
 * Keeps a fixed table of 30 web services, each row holding its position, display name and address,
 * and answers lookups by exact name. OpenServiceWeb chains that lookup to an AddressOpener, so
 * each call hands exactly one address on: the row's own when it has one, else the caller's text
 * unchanged.
 */
#include "vault/web_services.h"

namespace pivra {
namespace {

// One fixed address per row. Regional editions are the Peruvian ones, and
// Spanish editions are used where a site has one.
constexpr std::array<TWebService, kWebServiceCount> kWebServices = {{
    {0, "Facebook", "https://www.facebook.com/"},
    {1, "Hotmail", "https://outlook.live.com/mail/"},
    {2, "Gmail", "https://mail.google.com/"},
    {3, "Google", "https://www.google.com.pe/"},
    {4, "Twitter", "https://twitter.com/"},
    {5, "Instagram", "https://www.instagram.com/"},
    {6, "Youtube",
     "https://accounts.google.com/"
     "ServiceLogin?service=youtube&continue=https%3A%2F%2Fwww.youtube.com%2F"},
    {7, "Apple", "https://secure.store.apple.com/la/shop/signIn"},
    {8, "Linkedin", "https://pe.linkedin.com/"},
    {9, "Pinterest", "https://es.pinterest.com/"},
    {10, "Steam", "https://store.steampowered.com/login/"},
    {11, "Disqus", "https://disqus.com/profile/login/?next=https%3A%2F%2Fdisqus.com%2F"},
    {12, "Mediafire", "https://www.mediafire.com/"},
    {13, "Dropbox", "https://www.dropbox.com/es/"},
    {14, "Google Drive",
     "https://accounts.google.com/"
     "ServiceLogin?service=wise&continue=https%3A%2F%2Fdrive.google.com%2F"},
    {15, "Mega", "https://mega.nz/"},
    {16, "4shared", "https://www.4shared.com/es/"},
    {17, "Mercadolibre",
     "https://www.mercadolibre.com/jms/mpe/lgz/login?go=https%3A%2F%2Fwww.mercadolibre.com.pe%2F"},
    {18, "Linio", "https://www.linio.com.pe/customer/account/login/"},
    {19, "Olx", "https://www.olx.com.pe/login"},
    {20, "Aptitus", "https://aptitus.com/"},
    {21, "Wordpress", "https://wordpress.com/log-in?redirect_to=https%3A%2F%2Fes.wordpress.com%2F"},
    {22, "Blogger",
     "https://accounts.google.com/"
     "ServiceLogin?service=blogger&continue=https%3A%2F%2Fwww.blogger.com%2F"},
    {23, "CodeAcademy", "https://www.codecademy.com/"},
    {24, "Taringa", "https://www.taringa.net/login?redirect=https%3A%2F%2Fwww.taringa.net%2F"},
    {25, "Modem", "http://192.168.1.1/"},
    {26, "Wifi", ""},
    {27, "Weebly", "https://www.weebly.com/es#login"},
    {28, "Paypal", "https://www.paypal.com/pe/signin"},
    {29, "Softonic", "https://www.softonic.com/"},
}};

}  // namespace

// Returns the one static table itself, so the rows and the string_views in them stay valid for the
// whole run.
const std::array<TWebService, kWebServiceCount>& WebServices() {
  return kWebServices;
}

// Scans rows in table order and returns the first whose name matches exactly; case counts, so
// "gmail" gives nullptr.
const TWebService* FindWebService(std::string_view name) {
  for (const TWebService& service : kWebServices) {
    if (service.name == name) return &service;
  }
  return nullptr;
}

void OpenServiceWeb(std::string_view service, AddressOpener& opener) {
  const TWebService* row = FindWebService(service);
  if (row != nullptr && !row->address.empty()) {
    // The name of a catalogue service is no address: handing it on as well
    // only opened a broken second page ("http://Twitter").
    opener.Open(std::string(row->address));
    return;
  }
  // The std::string copy is needed because Open takes a const std::string& while service is a
  // string_view.
  opener.Open(std::string(service));
}

}  // namespace pivra
