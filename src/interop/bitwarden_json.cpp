/*
 * Reads Bitwarden's JSON export with jansson. It first refuses an encrypted export, then maps
 * folder and collection ids to names, then walks "items": deleted items are skipped, other types
 * counted, and each login turned into an entry. ReadLogin and ReadFields fill a ForeignLogin and
 * the shared ImportCounts, and GroupOf names the login's group. Problems that do not stop the
 * import are tallied per item and become warnings at the end, while a malformed item throws
 * ImportError naming its place.
 */
#include "interop/bitwarden.h"

#include <map>

#include "interop/foreign_login.h"
#include "interop/import_error.h"
#include "interop/json_document.h"
#include "interop/keepass_time.h"

namespace pivra::interop {

const char* const kEncryptedBitwardenMessage =
    "es una exportación cifrada de Bitwarden, que Pivra no puede leer; no se cambió nada. "
    "Exporte la caja fuerte de nuevo sin cifrar: en Bitwarden, «Exportar caja fuerte» con el "
    "formato «.json» o «.csv» (no «.json (Encrypted)»), y borre ese archivo después de importarlo";

namespace {

// Bitwarden's item types.
enum ItemType { kLogin = 1, kSecureNote = 2, kCard = 3, kIdentity = 4, kSshKey = 5 };
// Its custom field types.
enum FieldType { kTextField = 0, kHiddenField = 1, kBooleanField = 2, kLinkedField = 3 };

using Names = std::map<std::string, std::string, std::less<>>;

// Items are named by their place in "items", counting from 1.
[[noreturn]] void Bad(std::size_t item, const std::string& why) {
  throw ImportError(0, "elemento " + std::to_string(item + 1) + " de \"items\": " + why);
}

std::string TextOf(const json_t* value) {
  return std::string(JsonText(value));
}

// Both JSON true and a nonzero integer count, so "favorite": 1 reads as true.
bool IsTrue(const json_t* value) {
  return json_is_true(value) || (json_is_integer(value) && json_integer_value(value) != 0);
}

bool IsNonEmptyArray(const json_t* value) {
  return json_is_array(value) && json_array_size(value) > 0;
}

// id -> name of the "folders" or "collections" list.
Names NamesOf(const json_t* list) {
  Names names;
  std::size_t k = 0;
  const json_t* item = nullptr;
  json_array_foreach(list, k, item) {
    // A repeated id keeps the last name; a missing or non-array list gives an empty map, since
    // json_array_foreach runs no times on it.
    names[TextOf(Member(item, "id"))] = TextOf(Member(item, "name"));
  }
  return names;
}

// The folder's name, else those of the collections, joined by ", ".
std::string GroupOf(const json_t* item, const Names& folders, const Names& collections,
                    int& unknown) {
  // A folder id that names no known folder is counted and the collections are tried instead; a
  // null folderId goes straight to them.
  if (const json_t* folder = Member(item, "folderId"); json_is_string(folder)) {
    auto found = folders.find(JsonText(folder));
    if (found != folders.end()) return found->second;
    ++unknown;
  }
  std::string group;
  std::size_t k = 0;
  const json_t* id = nullptr;
  json_array_foreach(Member(item, "collectionIds"), k, id) {
    auto found = collections.find(JsonText(id));
    if (found == collections.end()) continue;
    // Unknown collection ids are skipped without a count; ids "c1" and "c2" named "Ventas" and
    // "Soporte" give "Ventas, Soporte".
    group += (group.empty() ? "" : ", ") + found->second;
  }
  return group;
}

void CountOtherItem(json_int_t type, ImportCounts& counts) {
  switch (type) {
    case kSecureNote:
      ++counts.other_items.notes;
      return;
    case kCard:
      ++counts.other_items.cards;
      return;
    case kIdentity:
      ++counts.other_items.identities;
      return;
    case kSshKey:
      ++counts.other_items.ssh_keys;
      return;
    default:
      // Type 1 never comes here, because the caller takes logins out first.
      ++counts.other_items.unknown;
  }
}

// The custom fields: shown ones as comment lines, hidden ones counted.
void ReadFields(const json_t* item, ForeignLogin& login, ImportCounts& counts) {
  const json_t* fields = Member(item, "fields");
  bool hidden = false;
  std::size_t k = 0;
  const json_t* field = nullptr;
  login.fields.reserve(json_array_size(fields));
  json_array_foreach(fields, k, field) {
    const json_t* value = Member(field, "value");
    // json_integer_value gives 0 for a missing or non-integer type, so such a field is read as
    // text.
    switch (json_integer_value(Member(field, "type"))) {
      case kHiddenField:
        // One flag per item: hidden fields with text add one to protected_fields, however many
        // there are.
        hidden = hidden || !JsonText(value).empty();
        break;
      case kLinkedField:
        break;  // points at the user name or password, which are carried
      // A string value is kept as written; JSON true gives "true", and anything else, null
      // included, gives "false".
      case kBooleanField:
        // Written as the text "true" or "false"; a JSON boolean is read alike.
        login.fields.emplace_back(TextOf(Member(field, "name")), json_is_string(value)
                                                                     ? TextOf(value)
                                                                 : json_is_true(value) ? "true"
                                                                                       : "false");
        break;
      case kTextField:
      default:
        login.fields.emplace_back(TextOf(Member(field, "name")), TextOf(value));
    }
  }
  counts.protected_fields += hidden;
}

void ReadLogin(const json_t* item, std::size_t index, ForeignLogin& login, ImportCounts& counts) {
  const json_t* data = Member(item, "login");
  // A missing "login" is let through; only one that is present but not an object stops the import.
  if (data != nullptr && !json_is_object(data)) Bad(index, "\"login\" no es un objeto");
  login.name = TextOf(Member(item, "name"));
  login.notes = TextOf(Member(item, "notes"));
  login.username = TextOf(Member(data, "username"));
  login.password = TextOf(Member(data, "password"));
  std::size_t k = 0;
  const json_t* uri = nullptr;
  json_array_foreach(Member(data, "uris"), k, uri) {
    // Empty or missing uri texts are left out.
    if (const std::string_view text = JsonText(Member(uri, "uri")); !text.empty()) {
      login.addresses.emplace_back(text);
    }
  }
  ReadFields(item, login, counts);
  if (const std::string_view created = JsonText(Member(item, "creationDate")); !created.empty()) {
    login.created = ParseKeePassTime(created);
  }
  // TOTP, passkeys and password history each count once per item, however many each holds.
  counts.totp += !JsonText(Member(data, "totp")).empty();
  counts.passkeys += IsNonEmptyArray(Member(data, "fido2Credentials"));
  counts.history += IsNonEmptyArray(Member(item, "passwordHistory"));
  if (IsTrue(Member(item, "favorite"))) ++counts.dropped_fields["favorite"];
  if (IsTrue(Member(item, "reprompt"))) ++counts.dropped_fields["reprompt"];
}

void CheckNotEncrypted(const json_t* document) {
  // Either flag is enough. This runs before "items" is looked for, so an encrypted export gets the
  // instructions and not a missing-list error.
  if (IsTrue(Member(document, "encrypted")) || IsTrue(Member(document, "passwordProtected"))) {
    throw ImportError(0, kEncryptedBitwardenMessage);
  }
}

void Warn(int n, const char* one, const char* many, ImportedEntries& out) {
  // The number starts the sentence: 2 with the plural text gives "2 elementos no tienen…".
  if (n > 0) out.warnings.push_back(std::to_string(n) + (n == 1 ? one : many));
}

}  // namespace

ImportedEntries ParseBitwardenJson(std::string_view text, const std::string& today) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // A UTF-8 byte order mark is dropped before parsing.
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  const JsonPtr document = ParseJson(text);
  if (!json_is_object(document.get())) throw ImportError(1, "no es una exportación de Bitwarden");
  CheckNotEncrypted(document.get());
  const json_t* items = Member(document.get(), "items");
  if (!json_is_array(items)) {
    throw ImportError(0, "no es una exportación de Bitwarden: falta la lista \"items\"");
  }
  const Names folders = NamesOf(Member(document.get(), "folders"));
  const Names collections = NamesOf(Member(document.get(), "collections"));
  ImportedEntries out;
  out.format = Format::kBitwardenJson;
  out.entries.reserve(json_array_size(items));
  int without_id = 0, unknown_folder = 0, unreadable_date = 0;
  std::size_t index = 0;
  const json_t* item = nullptr;
  json_array_foreach(items, index, item) {
    if (!json_is_object(item)) Bad(index, "no es un objeto");
    // Deleted items are counted before their type is checked, so a deleted item with a bad type
    // does not stop the import.
    if (const json_t* deleted = Member(item, "deletedDate"); deleted && !json_is_null(deleted)) {
      ++out.counts.recycled;
      continue;
    }
    const json_t* type = Member(item, "type");
    // A missing or non-integer type stops the whole import.
    if (!json_is_integer(type)) Bad(index, "no tiene un \"type\" numérico");
    if (json_integer_value(type) != kLogin) {
      CountOtherItem(json_integer_value(type), out.counts);
      continue;
    }
    ForeignLogin login;
    ReadLogin(item, index, login, out.counts);
    // A date that is present but gave no time is counted for the warning.
    unreadable_date += !JsonText(Member(item, "creationDate")).empty() && !login.created;
    login.group = GroupOf(item, folders, collections, unknown_folder);
    // An item without an id is still imported; it only adds to the warning count.
    without_id += !json_is_string(Member(item, "id"));
    out.entries.push_back(EntryFromLogin(login, today));
  }
  Warn(without_id, " elemento no tiene identificador (\"id\"); se importa igual.",
       " elementos no tienen identificador (\"id\"); se importan igual.", out);
  Warn(unknown_folder, " elemento está en una carpeta que la lista \"folders\" no nombra.",
       " elementos están en carpetas que la lista \"folders\" no nombra.", out);
  Warn(unreadable_date, " elemento tiene una fecha de creación ilegible; lleva la fecha de hoy.",
       " elementos tienen una fecha de creación ilegible; llevan la fecha de hoy.", out);
  return out;
}

}  // namespace pivra::interop
