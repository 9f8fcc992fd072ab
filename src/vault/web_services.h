// The fixed catalogue of 30 well-known web services: name, icon index
// (the position) and the address opened for it.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace pivra {

struct TWebService {
  int position;
  std::string_view name;
  std::string_view address;  // empty for "Wifi"
};

inline constexpr int kWebServiceCount = 30;
inline constexpr int kOtherWebIcon = 30;  // icon of a site typed by the user

const std::array<TWebService, kWebServiceCount>& WebServices();

// The row whose name equals `name` byte for byte, or nullptr.
const TWebService* FindWebService(std::string_view name);

// Hands an address to the desktop's web browser. The window layer provides the
// real one; tests record the calls.
class AddressOpener {
 public:
  virtual ~AddressOpener() = default;
  virtual void Open(const std::string& address) = 0;
};

// Opens the catalogue address when `service` names a row that has one;
// otherwise (no row, or "Wifi" with no address) the text itself, which for a
// site the user typed is its address.
void OpenServiceWeb(std::string_view service, AddressOpener& opener);

}  // namespace pivra
