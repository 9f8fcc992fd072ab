/*
 * Converts one entry to and from a JSON object with Jansson. AppendEntryJsonLine writes the nine
 * text fields under kFieldNames, plus imagen. EntryFromJsonLine reads them back after refusing
 * unknown keys. A text that is not valid UTF-8 travels as a one-key {"base64": ...} object.
 * ParseJsonLines splits the text into lines, skips blank ones and turns each BadEntry into an
 * ImportError carrying the line number.
 */
#include "interop/entry_json.h"

#include "common/base64.h"
#include "common/utf8.h"
#include "interop/import_error.h"
#include "interop/json_document.h"
#include "interop/secret_text.h"
#include "vault/web_services.h"

namespace pivra::interop {
namespace {

// Index k is the key for TextField(entry, k), so this order must match TextField's numbering.
constexpr const char* kFieldNames[kTextFieldCount] = {"columna0",    "servicio", "usuario",
                                                      "email",       "password", "creado",
                                                      "comentarios", "pregunta", "respuesta"};

JsonPtr TextToJson(const std::string& text) {
  if (IsValidUtf8(text)) return MakeJson(json_stringn_nocheck(text.data(), text.size()));
  std::string encoded = Base64Encode(text);
  JsonPtr value = MakeJson(json_object());
  const int failed = json_object_set_new_nocheck(
      value.get(), "base64", json_stringn_nocheck(encoded.data(), encoded.size()));
  // The encoded copy is wiped before the failure check, so it is wiped on both paths.
  WipeString(encoded);
  if (failed != 0) throw std::bad_alloc();
  return value;
}

std::string TextFromJson(const json_t* value, const char* name) {
  if (json_is_string(value)) return std::string(JsonText(value));
  const json_t* encoded = Member(value, "base64");
  // Only an object whose single key is base64, holding a string, is read as encoded.
  // {"base64":"x","y":1} gets the "no es un texto" error instead.
  if (json_is_object(value) && json_object_size(value) == 1 && json_is_string(encoded)) {
    // Only the exact encoding of some bytes: anything else is damaged.
    if (std::optional<std::string> bytes = DecodeExactBase64(JsonText(encoded))) {
      return std::move(*bytes);
    }
    throw BadEntry(std::string("el campo \"") + name + "\" no es Base64 válido");
  }
  throw BadEntry(std::string("el campo \"") + name + "\" no es un texto");
}

int32_t ImagenFromJson(const json_t* value) {
  if (!json_is_integer(value)) throw BadEntry("el campo \"imagen\" no es un número entero");
  const json_int_t n = json_integer_value(value);
  // json_int_t can be wider than 32 bits, so 2147483648 is refused rather than truncated.
  if (n < INT32_MIN || n > INT32_MAX) throw BadEntry("el campo \"imagen\" está fuera de rango");
  return static_cast<int32_t>(n);
}

bool IsKnownField(std::string_view key) {
  if (key == "imagen") return true;
  for (const char* name : kFieldNames) {
    if (key == name) return true;
  }
  return false;
}

void CheckFields(const json_t* object) {
  const char* key = nullptr;
  const json_t* item = nullptr;
  json_object_foreach(const_cast<json_t*>(object), key, item) {
    if (!IsKnownField(key)) throw BadEntry("campo desconocido \"" + std::string(key) + "\"");
  }
}

}  // namespace

void AppendEntryJsonLine(const TData& entry, SecretBytes& out) {
  UseWipingJsonMemory();
  JsonPtr object = MakeJson(json_object());
  for (int k = 0; k < kTextFieldCount; ++k) {
    if (json_object_set_new_nocheck(object.get(), kFieldNames[k],
                                    TextToJson(TextField(entry, k)).release()) != 0) {
      throw std::bad_alloc();
    }
  }
  if (json_object_set_new_nocheck(object.get(), "imagen", json_integer(entry.imagen)) != 0) {
    throw std::bad_alloc();
  }
  AppendJson(object.get(), out);
  out.push_back('\n');
}

TData EntryFromJsonLine(std::string_view line, const std::string& today, std::size_t line_number) {
  const JsonPtr in = ParseJson(line, line_number);
  if (!json_is_object(in.get())) throw BadEntry("no es un objeto JSON");
  // Unknown keys are refused before any text is copied into the entry.
  CheckFields(in.get());
  TData entry;
  try {
    for (int k = 0; k < kTextFieldCount; ++k) {
      if (const json_t* value = Member(in.get(), kFieldNames[k])) {
        TextField(entry, k) = TextFromJson(value, kFieldNames[k]);
      }
    }
    // Only a missing creado becomes today. An explicit "" stays empty.
    if (Member(in.get(), "creado") == nullptr) entry.creado = today;
    if (const json_t* imagen = Member(in.get(), "imagen")) {
      entry.imagen = ImagenFromJson(imagen);
    } else {
      // Without imagen, the icon is the position of the catalogue service named in servicio, else
      // kOtherWebIcon.
      const TWebService* row = FindWebService(entry.servicio);
      entry.imagen = row != nullptr ? row->position : kOtherWebIcon;
    }
  } catch (...) {
    // A failure after texts were copied wipes them before rethrowing, since the entry may already
    // hold the password.
    WipeTexts(entry);
    throw;
  }
  return entry;
}

ImportedEntries ParseJsonLines(std::string_view text, const std::string& today) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  ImportedEntries out;
  out.format = Format::kJsonLines;
  std::size_t number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // The CR of a CRLF line is dropped before the blank test and parsing. number counts every
    // line, blank ones included, so errors point at the real line.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    try {
      out.entries.push_back(EntryFromJsonLine(line, today, number));
    } catch (const BadEntry& e) {
      throw ImportError(number, e.what());
    }
  }
  return out;
}

}  // namespace pivra::interop
