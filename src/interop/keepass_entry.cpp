#include "interop/keepass_entry.h"

#include <array>
#include <charconv>
#include <string_view>

#include "common/base64.h"
#include "common/secret.h"
#include "interop/entry_json.h"
#include "interop/keepass_time.h"
#include "interop/secret_text.h"
#include "interop/xml_text.h"
#include "vault/web_services.h"

namespace pivra::interop {
namespace {

constexpr std::string_view kImagenKey = "Pivra imagen";
constexpr std::string_view kCreadoKey = "Pivra creado";
constexpr std::string_view kBase64Prefix = "Pivra base64 ";

// Where each text field of TData lives in a KeePass entry (creado aside).
struct Place {
  int field;  // index for TextField
  std::string_view name;
  std::string_view key;
  bool protect;
  bool always;  // written even when empty
};
constexpr std::array<Place, 8> kPlaces = {{
    {1, "servicio", "Title", false, true},
    {2, "usuario", "UserName", false, true},
    {4, "password", "Password", true, true},
    {6, "comentarios", "Notes", false, true},
    {3, "email", "Email", false, false},
    {7, "pregunta", "Pregunta secreta", false, false},
    {8, "respuesta", "Respuesta secreta", true, false},
    {0, "columna0", "Pivra columna0", false, false},
}};
constexpr int kCreadoField = 5;

bool IsTotpKey(std::string_view key) {
  return key == "otp" || key == "TOTP Seed" || key == "TOTP Settings" ||
         key.starts_with("TimeOtp-") || key.starts_with("HmacOtp-");
}

// The field index named by "Pivra base64 <name>", or -1.
int Base64Field(std::string_view key) {
  if (!key.starts_with(kBase64Prefix)) return -1;
  key.remove_prefix(kBase64Prefix.size());
  if (key == "creado") return kCreadoField;
  for (const Place& p : kPlaces) {
    if (key == p.name) return p.field;
  }
  return -1;
}

const Place* PlaceOfKey(std::string_view key) {
  for (const Place& p : kPlaces) {
    if (key == p.key) return &p;
  }
  return nullptr;
}

std::string DecodeBase64Field(const KeePassString& s) {
  // Only the exact encoding of some bytes: anything else is damaged.
  std::optional<std::string> bytes = DecodeExactBase64(s.value);
  if (!bytes) throw BadEntry("el campo \"" + s.key + "\" no es Base64 válido");
  return std::move(*bytes);
}

int32_t ImagenFrom(const std::string& text) {
  int32_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) {
    throw BadEntry("el campo \"Pivra imagen\" no es un número entero de 32 bits");
  }
  return n;
}

// The fields read so far while an entry is taken apart.
struct Reading {
  ~Reading() {
    for (auto* texts : {&shown, &whole}) {
      for (std::optional<std::string>& t : *texts) {
        if (t) WipeString(*t);
      }
    }
  }
  std::array<std::optional<std::string>, kTextFieldCount> shown;  // the usual place
  std::array<std::optional<std::string>, kTextFieldCount> whole;  // "Pivra base64 ..."
  std::optional<std::string> url, imagen, e_mail;
  std::vector<const KeePassString*> extras;  // fields with no Pivra place
  bool totp = false, protected_extra = false;
};

// Puts a field where it belongs. The first field of each name is kept; a
// repeated one counts as an extra.
void Classify(const KeePassString& s, Reading& r) {
  auto first = [&s](std::optional<std::string>& slot) {
    if (slot) return false;
    slot = s.value;
    return true;
  };
  if (int field = Base64Field(s.key); field >= 0 && !r.whole[field]) {
    r.whole[field] = DecodeBase64Field(s);
    return;
  }
  // The first of these that fits takes the field into its empty slot.
  const Place* p = PlaceOfKey(s.key);
  const bool placed =
      (p != nullptr && first(r.shown[p->field])) ||
      (s.key == kCreadoKey && first(r.shown[kCreadoField])) || (s.key == "URL" && first(r.url)) ||
      (s.key == kImagenKey && first(r.imagen)) || (s.key == "E-mail" && first(r.e_mail));
  if (placed) return;
  if (IsTotpKey(s.key)) {
    r.totp = true;
  } else if (s.protect) {
    r.protected_extra = true;  // a secret of its own: never shown in the comments
  } else {
    r.extras.push_back(&s);
  }
}

// The date an entry without "Pivra creado" gets: the local date of its
// creation time, today when it has none.
std::string CreadoOf(const KeePassEntry& in, const std::string& today) {
  if (!in.created) return today;
  std::optional<std::string> date = LocalDateText(*in.created);
  if (!date) throw BadEntry("la fecha de creación está fuera de rango");
  return *date;
}

}  // namespace

KeePassString::~KeePassString() {
  WipeString(value);
}

std::string ServiceUrl(const std::string& servicio) {
  const TWebService* row = FindWebService(servicio);
  return row != nullptr ? std::string(row->address) : servicio;
}

KeePassEntry ToKeePass(const TData& entry, int64_t now) {
  KeePassEntry out;
  std::vector<KeePassString, WipingAllocator<KeePassString>> whole;  // Base64 copies, written last
  auto add = [&](std::string_view key, std::string_view name, const std::string& text,
                 bool protect) {
    out.strings.emplace_back(std::string(key), XmlDisplayText(text), protect);
    if (!IsXmlSafe(text)) {
      whole.emplace_back(std::string(kBase64Prefix) + std::string(name), Base64Encode(text),
                         protect);
    }
  };
  for (const Place& p : kPlaces) {
    const std::string& text = TextField(entry, p.field);
    if (p.always || !text.empty()) add(p.key, p.name, text, p.protect);
    if (p.field == 4) out.strings.emplace_back("URL", XmlDisplayText(ServiceUrl(entry.servicio)));
  }
  out.strings.emplace_back(std::string(kImagenKey), std::to_string(entry.imagen));
  out.created = LocalNoonOf(entry.creado);
  if (!out.created) out.created = now;
  add(kCreadoKey, "creado", entry.creado, false);
  for (KeePassString& s : whole) out.strings.push_back(std::move(s));
  return out;
}

TData FromKeePass(const KeePassEntry& in, const std::string& today, ImportCounts& counts) {
  Reading r;
  for (const KeePassString& s : in.strings) Classify(s, r);
  if (!r.shown[3]) r.shown[3].swap(r.e_mail);  // "E-mail" when there is no "Email"
  if (!r.shown[kCreadoField] && !r.whole[kCreadoField]) r.shown[kCreadoField] = CreadoOf(in, today);
  const std::string shown_title = r.shown[1].value_or("");
  TData e;
  for (int k = 0; k < kTextFieldCount; ++k) {
    std::optional<std::string>& text = r.whole[k] ? r.whole[k] : r.shown[k];
    if (text) TextField(e, k) = std::move(*text);
  }
  if (r.imagen) {
    e.imagen = ImagenFrom(*r.imagen);
  } else {
    const TWebService* row = FindWebService(e.servicio);
    e.imagen = row != nullptr ? row->position : kOtherWebIcon;
  }
  std::vector<NamedLine> lines;
  // A URL that is the title, or the address an export gives that title, says nothing new.
  if (r.url && !r.url->empty() && *r.url != shown_title && *r.url != ServiceUrl(shown_title)) {
    lines.push_back({"URL", *r.url});
  }
  if (r.e_mail) lines.push_back({"E-mail", *r.e_mail});
  for (const KeePassString* s : r.extras) lines.push_back({s->key, s->value});
  if (!in.group.empty()) lines.push_back({"Grupo", in.group});
  if (!lines.empty()) {
    std::string comments = JoinComments(e.comentarios, lines);
    WipeString(e.comentarios);
    e.comentarios = std::move(comments);
  }
  counts.attachments += in.has_attachments;
  counts.history += in.has_history;
  counts.totp += r.totp;
  counts.protected_fields += r.protected_extra;
  return e;
}

}  // namespace pivra::interop
