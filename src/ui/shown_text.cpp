#include "ui/shown_text.h"

#include <glib.h>

namespace pivra::ui {

std::string ShownText(std::string_view text) {
  const auto length = static_cast<gssize>(text.size());
  if (g_utf8_validate(text.data(), length, nullptr)) return std::string(text);
  gchar* valid = g_utf8_make_valid(text.data(), length);
  std::string shown(valid);
  g_free(valid);
  return shown;
}

std::string_view LeadingText(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  // A UTF-8 character is at most four bytes: back off over at most three
  // continuation bytes (10xxxxxx) to the start of the character cut.
  std::size_t cut = max_bytes;
  while (cut > 0 && max_bytes - cut < 3 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
    --cut;
  }
  return text.substr(0, cut);
}

}  // namespace pivra::ui
