/*
 * Writes entries as CSV lines into a wiped buffer: AppendCsvHeader first, then one AppendEntryCsv
 * per entry. Each cell goes through AppendCell for RFC 4180 quoting and, except the password, the
 * formula guard. The notes cell is built by Notes from the comments and the extra fields that are
 * not empty.
 */
#include "interop/entry_csv.h"

#include <string_view>

#include "interop/keepass_entry.h"
#include "interop/secret_text.h"

namespace pivra::interop {
namespace {

enum class Guard { kFormula, kExact };

bool LooksLikeFormula(std::string_view text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

// RFC 4180 quoting: a cell with a comma, quote or line break is quoted and its
// quotes doubled.
void AppendCell(std::string_view text, Guard guard, SecretBytes& out) {
  const bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos;
  if (quoted) out.push_back('"');
  // The apostrophe goes after the opening quote, so it is part of the cell's text: =1,2 is written
  // as "'=1,2".
  if (guard == Guard::kFormula && LooksLikeFormula(text)) out.push_back('\'');
  for (char c : text) {
    // A quote always forces quoting above, so doubling only happens inside quotes: a"b is written
    // "a""b".
    if (c == '"') out.push_back('"');
    out.push_back(static_cast<unsigned char>(c));
  }
  if (quoted) out.push_back('"');
}

// The comments, then "Email: ...", "Pregunta secreta: ...", "Respuesta
// secreta: ..." and "Creado: ..." for those that are not empty.
SecretBytes Notes(const TData& e) {
  SecretBytes notes;
  AppendText(notes, e.comentarios);
  const std::pair<std::string_view, const std::string*> lines[] = {
      {"Email: ", &e.email},
      {"Pregunta secreta: ", &e.pregunta},
      {"Respuesta secreta: ", &e.respuesta},
      {"Creado: ", &e.creado},
  };
  for (const auto& [label, value] : lines) {
    if (value->empty()) continue;
    // A line feed separates pieces only. With empty comments, the notes start with the first
    // label.
    if (!notes.empty()) notes.push_back('\n');
    AppendText(notes, label);
    AppendText(notes, *value);
  }
  return notes;
}

}  // namespace

void AppendCsvHeader(SecretBytes& out) {
  AppendText(out, "Title,Username,Password,URL,Notes\r\n");
}

void AppendEntryCsv(const TData& e, SecretBytes& out) {
  AppendCell(e.servicio, Guard::kFormula, out);
  out.push_back(',');
  AppendCell(e.usuario, Guard::kFormula, out);
  out.push_back(',');
  AppendCell(e.password, Guard::kExact, out);
  out.push_back(',');
  AppendCell(ServiceUrl(e.servicio), Guard::kFormula, out);
  out.push_back(',');
  AppendCell(TextOf(Notes(e)), Guard::kFormula, out);
  AppendText(out, "\r\n");
}

}  // namespace pivra::interop
