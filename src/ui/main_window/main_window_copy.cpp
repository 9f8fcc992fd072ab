// Copying in one step ("Copiar usuario", "Copiar contraseña", "Copiar
// e-mail", "Abrir WEB y copiar contraseña") and the main list's keyboard
// shortcuts. A password goes through the secret clipboard; each copy is
// confirmed for a moment in the window's title, which hides nothing.
#include <gdk/gdkkeysyms.h>

#include <string>

#include "ui/kit/browser_opener.h"
#include "ui/kit/secret_clipboard.h"
#include "ui/main_window/main_window.h"
#include "vault/entry_web_address.h"

namespace pivra {
namespace {

constexpr guint kConfirmationMs = 3000;

}  // namespace

void TForm2::CopyUserName() {
  if (const std::optional<std::size_t> row = GetSelectedEntry()) {
    CopyPlain(entries_.entry(*row).usuario, "Usuario copiado");
  }
}

void TForm2::CopyEmail() {
  if (const std::optional<std::size_t> row = GetSelectedEntry()) {
    CopyPlain(entries_.entry(*row).email, "E-mail copiado");
  }
}

void TForm2::CopyPassword() {
  if (const std::optional<std::size_t> row = GetSelectedEntry()) CopyPasswordOf(*row);
}

void TForm2::OpenWebAndCopyPassword() {
  const std::optional<std::size_t> row = GetSelectedEntry();
  if (!row) return;
  CopyPasswordOf(*row);
  OpenEntryWeb(entries_.entry(*row), ui::AppAddressOpener());
}

void TForm2::CopyPlain(const std::string& text, const char* confirmation) {
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.c_str(),
                         static_cast<gint>(text.size()));
  ConfirmCopy(confirmation);
}

void TForm2::CopyPasswordOf(std::size_t row) {
  if (!ui::CopySecret(entries_.entry(row).password)) {
    ConfirmCopy("No se pudo usar el portapapeles");
    return;
  }
  ConfirmCopy("Contraseña copiada; se borrará en " +
              std::to_string(session_settings_.clipboard_seconds) + " s");
}

// The title says it for a moment, then goes back to what it was.
void TForm2::ConfirmCopy(const std::string& text) {
  if (title_timer_ == 0) plain_title_ = gtk_window_get_title(gtk_window());
  if (title_timer_ != 0) g_source_remove(title_timer_);
  const std::string shown = plain_title_ + " — " + text;
  gtk_window_set_title(gtk_window(), shown.c_str());
  title_timer_ = g_timeout_add(
      kConfirmationMs,
      [](gpointer self) -> gboolean {
        auto* form = static_cast<TForm2*>(self);
        form->title_timer_ = 0;
        gtk_window_set_title(form->gtk_window(), form->plain_title_.c_str());
        return G_SOURCE_REMOVE;
      },
      this);
}

// Ctrl+F and Ctrl+N anywhere in the window; Escape empties the filter; the
// rest on the list, where the field's own Ctrl+C stays the field's.
bool TForm2::ListShortcut(const GdkEventKey& key) {
  const guint modifiers = key.state & gtk_accelerator_get_default_mod_mask();
  const guint letter = gdk_keyval_to_lower(key.keyval);
  const bool in_list = gtk_widget_has_focus(VST);
  if (modifiers == 0 && key.keyval == GDK_KEY_Escape) {
    if (gtk_entry_get_text_length(GTK_ENTRY(ed_filter)) == 0) return false;
    BitBtn1Click();
    return true;
  }
  if (modifiers == 0 && key.keyval == GDK_KEY_Delete && in_list) {
    DeleteSelectedEntries();
    return true;
  }
  if (modifiers != GDK_CONTROL_MASK) return false;
  switch (letter) {
    case GDK_KEY_f:
      gtk_widget_grab_focus(ed_filter);
      return true;
    case GDK_KEY_n:
      AddEntry();
      return true;
    default:
      break;
  }
  if (!in_list) return false;
  switch (letter) {
    case GDK_KEY_b:
      CopyUserName();
      return true;
    case GDK_KEY_c:
      CopyPassword();
      return true;
    case GDK_KEY_u:
      OpenWebOfSelected();
      return true;
    case GDK_KEY_e:
      EditSelectedEntry();
      return true;
    default:
      return false;
  }
}

void TForm2::OpenWebOfSelected() {
  if (const std::optional<std::size_t> row = GetSelectedEntry()) {
    OpenEntryWeb(entries_.entry(*row), ui::AppAddressOpener());
  }
}

}  // namespace pivra
