// A KeePass entry as both KeePass formats carry it, and the mapping between
// it and a Pivra entry:
//   Title = servicio, UserName = usuario, Password = password (protected),
//   URL = the catalogue address of a catalogue service, else the typed site,
//   Notes = comentarios, and the custom fields "Email", "Pregunta secreta",
//   "Respuesta secreta" (protected), "Pivra columna0" and "Pivra imagen".
// `creado` goes as written into "Pivra creado", which import prefers: no
// single instant has the same date in every time zone. The creation time is
// noon, local time, of that date, for other programs to show. A text that XML cannot carry byte for
// byte is shown with U+FFFD in its usual place and kept whole, as Base64, in "Pivra base64
// <field>".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/secret.h"
#include "interop/imported_entries.h"
#include "vault/entry.h"

namespace pivra::interop {

struct KeePassString {
  KeePassString(std::string k, std::string v, bool p = false)
      : key(std::move(k)), value(std::move(v)), protect(p) {}
  KeePassString(const KeePassString&) = default;
  KeePassString(KeePassString&&) noexcept = default;
  KeePassString& operator=(const KeePassString&) = default;
  KeePassString& operator=(KeePassString&&) noexcept = default;
  ~KeePassString();

  std::string key;
  std::string value;
  bool protect = false;  // ProtectInMemory: the program hides the value
};

struct KeePassEntry {
  // Standard fields and custom fields, in order; wiped storage, since a
  // vector that grows leaves the short texts it moved behind.
  std::vector<KeePassString, WipingAllocator<KeePassString>> strings;
  std::string group;               // path of groups below the root, "/" between
  std::optional<int64_t> created;  // seconds since 1970 UTC
  bool has_attachments = false;
  bool has_history = false;
};

// The KeePass entry for a Pivra entry; `now` is the creation time of an entry
// whose date cannot be read.
KeePassEntry ToKeePass(const TData& entry, int64_t now);

// The Pivra entry for a KeePass entry, from Pivra or not: missing fields are
// empty, `creado` without a creation time is `today`, `imagen` without
// "Pivra imagen" is the catalogue position of the title (30 outside the
// catalogue). A URL other than the title or the address the title implies,
// "E-mail" beside "Email", and custom fields with no Pivra field are added
// to the comments as "Name: value" lines, and so is the group path as
// "Grupo: ..."; protected ones are left out.
// Throws BadEntry; adds what is not carried over to `counts`.
TData FromKeePass(const KeePassEntry& entry, const std::string& today, ImportCounts& counts);

// The address an export gives a service: the catalogue's, else the text.
std::string ServiceUrl(const std::string& servicio);

}  // namespace pivra::interop
