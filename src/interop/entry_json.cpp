#include "interop/entry_json.h"

#include "common/base64.h"
#include "common/secret.h"
#include "common/utf8.h"
#include "interop/import_error.h"
#include "vault/web_services.h"

namespace pivra::interop {
namespace {

using nlohmann::ordered_json;

constexpr const char* kFieldNames[kTextFieldCount] = {"columna0",    "servicio", "usuario",
                                                      "email",       "password", "creado",
                                                      "comentarios", "pregunta", "respuesta"};

ordered_json TextToJson(const std::string& text) {
  if (IsValidUtf8(text)) return text;
  return ordered_json{{"base64", Base64Encode(text)}};
}

std::string TextFromJson(const ordered_json& value, const char* name) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_object() && value.size() == 1 && value.contains("base64") &&
      value["base64"].is_string()) {
    const std::string& encoded = value["base64"].get_ref<const std::string&>();
    std::string bytes = Base64Decode(encoded);
    // The decoder skips what it does not know; a text it would change is damaged.
    if (Base64Encode(bytes) != encoded) {
      throw BadEntry(std::string("el campo \"") + name + "\" no es Base64 válido");
    }
    return bytes;
  }
  throw BadEntry(std::string("el campo \"") + name + "\" no es un texto");
}

int32_t ImagenFromJson(const ordered_json& value) {
  if (!value.is_number_integer()) throw BadEntry("el campo \"imagen\" no es un número entero");
  // A number above INT64_MAX is held unsigned; read as signed it would wrap.
  const bool in_range =
      value.is_number_unsigned()
          ? value.get<uint64_t>() <= static_cast<uint64_t>(INT32_MAX)
          : value.get<int64_t>() >= INT32_MIN && value.get<int64_t>() <= INT32_MAX;
  if (!in_range) throw BadEntry("el campo \"imagen\" está fuera de rango");
  return static_cast<int32_t>(value.get<int64_t>());
}

bool IsKnownField(const std::string& key) {
  if (key == "imagen") return true;
  for (const char* name : kFieldNames) {
    if (key == name) return true;
  }
  return false;
}

}  // namespace

ordered_json EntryToJson(const TData& entry) {
  ordered_json out = ordered_json::object();
  for (int k = 0; k < kTextFieldCount; ++k) out[kFieldNames[k]] = TextToJson(TextField(entry, k));
  out["imagen"] = entry.imagen;
  return out;
}

void WipeJsonTexts(ordered_json& value) noexcept {
  // The kinds are checked first, so nothing here throws; if the library ever
  // did, the texts left would only go unwiped.
  try {
    if (value.is_string()) {
      WipeString(value.get_ref<std::string&>());
    } else if (value.is_structured()) {
      for (ordered_json& item : value) WipeJsonTexts(item);
    }
  } catch (...) {
  }
}

TData EntryFromJsonLine(std::string_view line, const std::string& today) {
  ordered_json in;
  try {
    in = ordered_json::parse(line);
  } catch (const nlohmann::json::parse_error&) {
    throw BadEntry("no es JSON válido");
  }
  if (!in.is_object()) throw BadEntry("no es un objeto JSON");
  for (const auto& item : in.items()) {
    if (!IsKnownField(item.key())) throw BadEntry("campo desconocido \"" + item.key() + "\"");
  }
  TData entry;
  for (int k = 0; k < kTextFieldCount; ++k) {
    if (in.contains(kFieldNames[k])) {
      TextField(entry, k) = TextFromJson(in[kFieldNames[k]], kFieldNames[k]);
    }
  }
  if (!in.contains("creado")) entry.creado = today;
  if (in.contains("imagen")) {
    entry.imagen = ImagenFromJson(in["imagen"]);
  } else {
    const TWebService* row = FindWebService(entry.servicio);
    entry.imagen = row != nullptr ? row->position : kOtherWebIcon;
  }
  return entry;
}

ImportedEntries ParseJsonLines(std::string_view text, const std::string& today) {
  ImportedEntries out;
  std::size_t number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    try {
      out.entries.push_back(EntryFromJsonLine(line, today));
    } catch (const BadEntry& e) {
      throw ImportError(number, e.what());
    }
  }
  return out;
}

}  // namespace pivra::interop
