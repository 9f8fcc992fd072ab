// Copying in one step from the selected row and the main list's keyboard
// shortcuts.
#include <gdk/gdkkeysyms.h>

#include "ui/kit/browser_opener.h"
#include "ui/main_window/main_window.h"
#include "vault/entry_web_address.h"

namespace pivra {

void TForm2::CopySelected(ui::CopyCommand command) {
  if (const std::optional<std::size_t> row = GetSelectedEntry()) {
    ui::RunCopyCommand(command, entries_.entry(*row), copy_notice_);
  }
}

void TForm2::CopyUserName() {
  CopySelected(ui::CopyCommand::kUserName);
}

void TForm2::CopyEmail() {
  CopySelected(ui::CopyCommand::kEmail);
}

void TForm2::CopyPassword() {
  CopySelected(ui::CopyCommand::kPassword);
}

void TForm2::OpenWebAndCopyPassword() {
  CopySelected(ui::CopyCommand::kWebAndPassword);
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
