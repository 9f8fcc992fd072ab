// KeePass 2 XML documents, as `keepassxc-cli import` takes them and
// `keepassxc-cli export -f xml` (or KeePass's own XML export) writes them.
// Fields are mapped as keepass_entry.h says.
#pragma once

#include <span>
#include <string>

#include "common/secret.h"
#include "interop/keepass_entry.h"
#include "vault/entry_list.h"

namespace pivra::interop {

// One group "Pivra" holding one entry per vault entry, in list order, in
// memory wiped when released.
SecretBytes KeePassXmlDocument(const EntryList& list);

// Every entry of every group, in document order, except those in the recycle
// bin. The path of groups below the root goes into the comments. The document is parsed in place,
// so `document` holds the clear text only. `today` is the date of an entry without creation time.
// Throws ImportError at the first fault.
ImportedEntries ParseKeePassXml(std::span<unsigned char> document, const std::string& today);

}  // namespace pivra::interop
