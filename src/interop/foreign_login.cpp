/*
 * Turns a ForeignLogin from another manager's export into a TData entry. NameService picks
 * servicio and imagen from the first address's host, or from the login's name. Everything without
 * a TData field of its own becomes a named line, and these lines are joined into the comments
 * after the notes. The destructor wipes every text, field names included.
 */
#include "interop/foreign_login.h"

#include <utility>

#include "interop/address_service.h"
#include "interop/keepass_time.h"
#include "vault/web_services.h"

namespace pivra::interop {
namespace {

// Folds ASCII case only: "GitHub" equals "github", and other bytes must match exactly.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    char x = a[k], y = b[k];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// servicio and imagen: the catalogue service of the address's host, else the
// host, else (no address to read) the login's name or the address as written.
void NameService(const ForeignLogin& login, const std::string& host, TData& e) {
  const TWebService* row = CatalogueServiceOfHost(host);
  // The login's name is looked up in the catalogue only when no host could be read from an
  // address.
  if (row == nullptr && host.empty()) row = FindWebService(login.name);
  if (row != nullptr) {
    e.servicio = row->name;
    e.imagen = row->position;
    return;
  }
  if (!host.empty()) {
    e.servicio = host;
  } else if (!login.name.empty()) {
    e.servicio = login.name;
  } else if (!login.addresses.empty()) {
    e.servicio = login.addresses.front();
  }
  e.imagen = kOtherWebIcon;
}

}  // namespace

ForeignLogin::~ForeignLogin() {
  for (std::string* text : {&name, &username, &password, &notes, &group}) WipeString(*text);
  for (std::string& address : addresses) WipeString(address);
  for (auto& [key, value] : fields) {
    WipeString(key);
    WipeString(value);
  }
}

TData EntryFromLogin(ForeignLogin& login, const std::string& today) {
  TData e;
  const std::string host = login.addresses.empty() ? std::string() : HostOf(login.addresses[0]);
  NameService(login, host, e);
  const TWebService* catalogue = FindWebService(e.servicio);

  std::vector<NamedLine> lines;
  // The name is kept as a line only when it differs, ignoring case, from both the service and the
  // host. For example, "Example.com" with host example.com is dropped.
  if (!login.name.empty() && !SameIgnoringCase(login.name, e.servicio) &&
      !SameIgnoringCase(login.name, host)) {
    lines.push_back({login.name_key, login.name});
  }
  for (std::size_t k = 0; k < login.addresses.size(); ++k) {
    const std::string& address = login.addresses[k];
    // The first address is skipped when it was used as the service or is the catalogue's own
    // address. Other addresses are kept unless empty.
    if (address.empty() || (k == 0 && address == e.servicio)) continue;
    if (k == 0 && catalogue != nullptr && IsCatalogueAddress(*catalogue, address)) continue;
    lines.push_back({"URL", address});
  }
  for (const auto& [key, value] : login.fields) lines.push_back({key, value});
  if (!login.group.empty()) lines.push_back({"Grupo", login.group});
  e.comentarios = JoinComments(login.notes, lines);

  // The moves come after every read of login's texts above. They leave username and password
  // emptied in login.
  e.usuario = std::move(login.username);
  e.password = std::move(login.password);
  std::optional<std::string> date;
  if (login.created) date = LocalDateText(*login.created);
  e.creado = date ? *date : today;
  return e;
}

}  // namespace pivra::interop
