// One web-account entry of a user's vault. The field order is the order of
// the vault stream and of the main list's columns.
#pragma once

#include <cstdint>
#include <string>

namespace pivra {

struct TData {
  std::string columna0;     // first column's text; empty unless read from a vault
  std::string servicio;     // web service name (catalogue name or typed site)
  std::string usuario;      // user name at the service
  std::string email;        // e-mail address used there
  std::string password;     // the account's password, exactly as typed
  std::string creado;       // date added, dd/mm/yyyy
  std::string comentarios;  // free comments, may hold line feeds
  std::string pregunta;     // secret question
  std::string respuesta;    // answer to the secret question
  int32_t imagen = 0;       // service icon index: catalogue position, 30 for a typed site

  friend bool operator==(const TData&, const TData&) = default;
};

// Number of text fields, and field k (0 = columna0 ... 8 = respuesta).
inline constexpr int kTextFieldCount = 9;
const std::string& TextField(const TData& d, int k);
std::string& TextField(TData& d, int k);

// Overwrites the memory of every text (small-string storage included) and
// empties them: entries hold passwords and secret answers.
void WipeTexts(TData& d) noexcept;

}  // namespace pivra
