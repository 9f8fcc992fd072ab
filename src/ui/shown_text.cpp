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

}  // namespace pivra::ui
