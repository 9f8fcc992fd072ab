// A KeePass entry as both KeePass formats carry it, and the mapping between
// it and a Pivra entry:
//   Title = servicio, UserName = usuario, Password = password (protected),
//   URL = the catalogue address of a catalogue service, else the typed site,
//   Notes = comentarios, and the custom fields "Email", "Pregunta secreta",
//   "Respuesta secreta" (protected), "Pivra columna0" and "Pivra imagen".
// The creation time carries `creado`; a date that is not dd/mm/yyyy goes into
// "Pivra creado" instead. A text that XML cannot carry byte for byte is shown
// with U+FFFD in its usual place and kept whole, as Base64, in
// "Pivra base64 <field>".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vault/entry.h"

namespace pivra::cli {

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
  std::vector<KeePassString> strings;  // standard fields and custom fields, in order
  std::optional<int64_t> created;      // seconds since 1970 UTC
  bool has_attachments = false;
  bool has_history = false;
};

// What an import leaves behind, counted in entries.
struct ImportCounts {
  int attachments = 0;
  int history = 0;
  int totp = 0;
  int protected_fields = 0;  // protected custom fields Pivra has no place for
  int recycled = 0;          // entries in the recycle bin
};

struct ImportedEntries {
  std::vector<TData> entries;
  ImportCounts counts;
};

// The KeePass entry for a Pivra entry; `now` is the creation time of an entry
// whose date cannot be read.
KeePassEntry ToKeePass(const TData& entry, int64_t now);

// The Pivra entry for a KeePass entry, from Pivra or not: missing fields are
// empty, `creado` without a creation time is `today`, `imagen` without
// "Pivra imagen" is the catalogue position of the title (30 outside the
// catalogue). A URL other than the title or the address the title implies,
// "E-mail" beside "Email", and custom fields with no Pivra field are added
// to the comments as "Name: value" lines; protected ones are left out.
// Throws BadEntry; adds what is not carried over to `counts`.
TData FromKeePass(const KeePassEntry& entry, const std::string& today, ImportCounts& counts);

// Lines for stderr on what was not carried over; empty when nothing.
std::string DescribeLeftBehind(const ImportCounts& counts);

// The address an export gives a service: the catalogue's, else the text.
std::string ServiceUrl(const std::string& servicio);

}  // namespace pivra::cli
