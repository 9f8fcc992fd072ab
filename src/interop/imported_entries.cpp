/*
 * Builds the Spanish sentences that report what an import left behind. It also wipes the
 * password-bearing entries an ImportedEntries holds when it is replaced or destroyed.
 */
#include "interop/imported_entries.h"

#include <utility>

namespace pivra::interop {
namespace {

std::string Counted(int n, const char* one, const char* many) {
  // Singular only for exactly 1: Counted(2, "tarjeta", "tarjetas") gives "2 tarjetas".
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string OtherItemsSentence(const OtherItems& items) {
  const struct {
    int n;
    const char* one;
    const char* many;
  } kinds[] = {
      {items.notes, "nota segura", "notas seguras"},
      {items.cards, "tarjeta", "tarjetas"},
      {items.identities, "identidad", "identidades"},
      {items.ssh_keys, "clave SSH", "claves SSH"},
      {items.unknown, "elemento de otro tipo", "elementos de otro tipo"},
  };
  std::string list;
  // Kinds with a count of zero are left out and the rest are joined by commas, so notes=2, cards=1
  // gives "...sesión: 2 notas seguras, 1 tarjeta."
  for (const auto& kind : kinds) {
    if (kind.n == 0) continue;
    if (!list.empty()) list += ", ";
    list += Counted(kind.n, kind.one, kind.many);
  }
  return "No se importa lo que no es un inicio de sesión: " + list + ".";
}

}  // namespace

ImportedEntries& ImportedEntries::operator=(ImportedEntries&& other) noexcept {
  if (this != &other) {
    // The entries held before are wiped first, as the destructor does, because the move replaces
    // them.
    WipeEntries(entries);
    format = other.format;
    entries = std::move(other.entries);
    counts = std::move(other.counts);
    warnings = std::move(other.warnings);
  }
  return *this;
}

ImportedEntries::~ImportedEntries() {
  WipeEntries(entries);
}

void WipeEntries(EntryVector& entries) noexcept {
  for (TData& entry : entries) WipeTexts(entry);
  entries.clear();
}

std::vector<std::string> LeftBehindSentences(const ImportCounts& c) {
  std::vector<std::string> out;
  auto add = [&out](int n, const char* one, const char* many, const std::string& what) {
    if (n == 0) return;
    out.push_back(Counted(n, one, many) + what);
  };
  // Sentences come in a fixed order, with the recycle bin first and other items last. Dropped
  // fields follow the map's sorted order, so {"id": 3} gives "3 entradas tenían «id», que no se
  // importa."
  add(c.recycled, "entrada de la papelera no se importa", "entradas de la papelera no se importan",
      ".");
  add(c.attachments, "entrada tenía", "entradas tenían", " adjuntos, que no se importan.");
  add(c.history, "entrada tenía", "entradas tenían", " historial, que no se importa.");
  add(c.totp, "entrada tenía", "entradas tenían", " TOTP, que no se importa.");
  add(c.passkeys, "entrada tenía", "entradas tenían", " llaves de acceso, que no se importan.");
  add(c.protected_fields, "entrada tenía", "entradas tenían",
      " campos protegidos propios, que no se importan.");
  for (const auto& [name, n] : c.dropped_fields) {
    add(n, "entrada tenía", "entradas tenían", " «" + name + "», que no se importa.");
  }
  if (c.other_items.total() > 0) out.push_back(OtherItemsSentence(c.other_items));
  return out;
}

}  // namespace pivra::interop
