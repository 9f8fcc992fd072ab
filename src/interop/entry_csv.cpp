#include "interop/entry_csv.h"

#include "vault/web_services.h"

namespace pivra::interop {
namespace {

// RFC 4180 quoting: a cell with a comma, quote or line break is quoted and its
// quotes doubled.
std::string Cell(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string Notes(const TData& e) {
  std::string notes = e.comentarios;
  auto add = [&notes](const char* label, const std::string& value) {
    if (value.empty()) return;
    if (!notes.empty()) notes += "\n";
    notes += label;
    notes += value;
  };
  add("Email: ", e.email);
  add("Pregunta secreta: ", e.pregunta);
  add("Respuesta secreta: ", e.respuesta);
  add("Creado: ", e.creado);
  return notes;
}

std::string Url(const TData& e) {
  const TWebService* row = FindWebService(e.servicio);
  // A catalogue service has its own address ("Wifi" has none); anything else
  // is a site the user typed.
  return row != nullptr ? std::string(row->address) : e.servicio;
}

}  // namespace

std::string CsvHeader() {
  return "Title,Username,Password,URL,Notes\r\n";
}

std::string EntryToCsv(const TData& e) {
  return Cell(e.servicio) + "," + Cell(e.usuario) + "," + Cell(e.password) + "," + Cell(Url(e)) +
         "," + Cell(Notes(e)) + "\r\n";
}

}  // namespace pivra::interop
