/*
 * Maps each CopyCommand to its Spanish caption and its action. The user name and email go to the
 * clipboard as plain text, and a password goes through CopySecret. The web command copies the
 * password, then opens the entry's address through the app's address opener. Each result is
 * confirmed through the TitleNotice.
 */
#include "ui/kit/entry_copy.h"

#include <string>

#include "ui/kit/browser_opener.h"
#include "ui/kit/secret_clipboard.h"
#include "vault/entry_web_address.h"

namespace pivra::ui {
namespace {

void CopyPlain(const std::string& text, const char* confirmation, TitleNotice& notice) {
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.c_str(),
                         static_cast<gint>(text.size()));
  notice.Show(confirmation);
}

void CopyPassword(const TData& entry, TitleNotice& notice) {
  // A failed CopySecret shows a failure notice in place of the confirmation with the clearing
  // delay.
  if (!CopySecret(entry.password)) {
    notice.Show("No se pudo usar el portapapeles");
    return;
  }
  notice.Show("Contraseña copiada; se borrará en " + std::to_string(SecretClearSeconds()) + " s");
}

}  // namespace

const char* CopyCommandCaption(CopyCommand command) {
  switch (command) {
    case CopyCommand::kUserName:
      return "Copiar usuario";
    case CopyCommand::kPassword:
      return "Copiar contraseña";
    case CopyCommand::kEmail:
      return "Copiar e-mail";
    case CopyCommand::kWebAndPassword:
      return "Abrir WEB y copiar contraseña";
  }
  // Reached only with a value outside the enum's four members.
  return "";
}

void RunCopyCommand(CopyCommand command, const TData& entry, TitleNotice& notice) {
  switch (command) {
    case CopyCommand::kUserName:
      CopyPlain(entry.usuario, "Usuario copiado", notice);
      break;
    case CopyCommand::kPassword:
      CopyPassword(entry, notice);
      break;
    case CopyCommand::kEmail:
      CopyPlain(entry.email, "E-mail copiado", notice);
      break;
    case CopyCommand::kWebAndPassword:
      // The address is opened even when the password copy failed: CopyPassword reports nothing
      // back here.
      CopyPassword(entry, notice);
      OpenEntryWeb(entry, AppAddressOpener());
      break;
  }
}

}  // namespace pivra::ui
