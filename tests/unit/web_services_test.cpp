/*
 * Checks the web service catalogue and the code that uses it. WebServices must return thirty rows
 * in a fixed order, each with a matching position and the right kind of address. FindWebService
 * must match names exactly. OpenServiceWeb must hand either the catalogue address or the raw text
 * to an AddressOpener, which a recording fake captures here.
 */
#include "vault/web_services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pivra {
namespace {

// Fake opener that keeps each address passed to Open, in call order, so a case can compare the
// whole sequence of calls.
class RecordingOpener : public AddressOpener {
 public:
  void Open(const std::string& address) override { opened.push_back(address); }
  std::vector<std::string> opened;
};

TEST(WebServices, ThirtyRowsInTableOrderWithAddressesOfTheirKind) {
  const std::vector<std::string> names = {
      "Facebook",  "Hotmail", "Gmail",        "Google",    "Twitter", "Instagram",
      "Youtube",   "Apple",   "Linkedin",     "Pinterest", "Steam",   "Disqus",
      "Mediafire", "Dropbox", "Google Drive", "Mega",      "4shared", "Mercadolibre",
      "Linio",     "Olx",     "Aptitus",      "Wordpress", "Blogger", "CodeAcademy",
      "Taringa",   "Modem",   "Wifi",         "Weebly",    "Paypal",  "Softonic"};
  const auto& services = WebServices();
  ASSERT_EQ(services.size(), names.size());
  for (int k = 0; k < kWebServiceCount; ++k) {
    SCOPED_TRACE(names[k]);
    // The position field must equal the row index; for example, Softonic is last at 29.
    EXPECT_EQ(services[k].position, k);
    EXPECT_EQ(services[k].name, names[k]);
    if (names[k] == "Wifi") {
      EXPECT_TRUE(services[k].address.empty());
    } else if (names[k] == "Modem") {
      // The router's page on the local network, in the clear as routers serve it.
      EXPECT_TRUE(services[k].address.starts_with("http://192.168."));
    } else {
      EXPECT_TRUE(services[k].address.starts_with("https://"));
    }
  }
  // Accounts signed in through the account provider continue to their own site.
  EXPECT_NE(services[6].address.find("youtube.com"), std::string_view::npos);
  EXPECT_NE(services[14].address.find("drive.google.com"), std::string_view::npos);
  EXPECT_NE(services[22].address.find("blogger.com"), std::string_view::npos);
}

TEST(WebServices, FindComparesNamesByteForByte) {
  ASSERT_NE(FindWebService("Google Drive"), nullptr);
  EXPECT_EQ(FindWebService("Google Drive")->position, 14);
  EXPECT_EQ(FindWebService("Softonic")->position, 29);
  for (const char* miss : {"facebook", "Facebook ", " Facebook", "FACEBOOK", "Google  Drive", ""}) {
    EXPECT_EQ(FindWebService(miss), nullptr) << '"' << miss << '"';
  }
  // This five-byte view ends in a NUL, and it must not match "Mega", so the lookup compares the
  // full length and not just a C-string prefix.
  EXPECT_EQ(FindWebService(std::string_view("Mega\0", 5)), nullptr);
}

TEST(WebServices, OpenServiceWebOpensTheCatalogueAddressOrElseTheTextItself) {
  struct Case {
    std::string service;
    std::vector<std::string> expected;
  };
  const std::string paypal(FindWebService("Paypal")->address);
  const std::string mega(FindWebService("Mega")->address);
  // Each case expects exactly one Open call. Only a catalogue name whose address is non-empty
  // opens that address. Wifi's empty address, near misses and free text, including "", are opened
  // as typed.
  const std::vector<Case> cases = {
      {"Paypal", {paypal}},  // not also "Paypal", which is no address
      {"Wifi", {"Wifi"}},
      {"paypal", {"paypal"}},
      {"Paypal ", {"Paypal "}},
      // A site typed by hand that happens to equal a catalogue name.
      {"Mega", {mega}},
      {"https://foro.example.pe/entrar", {"https://foro.example.pe/entrar"}},
      {"", {""}},
  };
  for (const Case& c : cases) {
    // A fresh opener for each case keeps earlier calls out of the comparison.
    RecordingOpener opener;
    OpenServiceWeb(c.service, opener);
    EXPECT_EQ(opener.opened, c.expected) << '"' << c.service << '"';
  }
}

}  // namespace
}  // namespace pivra
