// The address "Abrir WEB" opens for an entry.
#pragma once

#include <string>

#include "vault/entry.h"
#include "vault/web_services.h"

namespace pivra {

// The catalogue address of a catalogue service that has one. For a service
// outside the catalogue whose comments hold a "URL: address" line (an
// imported entry keeps its address there), the address of the first such
// line. Otherwise the service text itself, which for a site the user typed
// is its address.
std::string EntryWebAddress(const TData& entry);

// Hands EntryWebAddress(entry) to `opener`.
void OpenEntryWeb(const TData& entry, AddressOpener& opener);

}  // namespace pivra
