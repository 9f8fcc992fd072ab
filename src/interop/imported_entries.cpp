#include "interop/imported_entries.h"

namespace pivra::interop {

std::vector<std::string> LeftBehindSentences(const ImportCounts& c) {
  std::vector<std::string> out;
  auto add = [&out](int n, const char* one, const char* many, const char* what) {
    if (n == 0) return;
    out.push_back(std::to_string(n) + " " + (n == 1 ? one : many) + what);
  };
  add(c.recycled, "entrada de la papelera no se importa", "entradas de la papelera no se importan",
      ".");
  add(c.attachments, "entrada tenía", "entradas tenían", " adjuntos, que no se importan.");
  add(c.history, "entrada tenía", "entradas tenían", " historial, que no se importa.");
  add(c.totp, "entrada tenía", "entradas tenían", " TOTP, que no se importa.");
  add(c.protected_fields, "entrada tenía", "entradas tenían",
      " campos protegidos propios, que no se importan.");
  return out;
}

}  // namespace pivra::interop
