/*
 * Turns vault questions and notices into Spanish texts and shows them over the owning window
 * through the message-box helpers. The free functions pick a text by enum and fold the path or
 * count argument into it. WindowVaultPrompts shows those texts with parent_ as owner, and runs key
 * derivation in the background so the window keeps drawing.
 */
#include "ui/kit/vault_prompts.h"

#include "ui/kit/background_work.h"
#include "ui/kit/message_boxes.h"

namespace pivra::ui {
namespace {

// AskMasterPassword's box: why the password is asked, and what cancelling does.
constexpr const char* kAskMasterPasswordText =
    "La clave maestra de este usuario cambió en otra computadora, o allí también se pasó al "
    "cifrado moderno con otra clave derivada, así que esta ventana ya no puede guardar la "
    "lista con la clave con que se entró.\n\nEscriba la clave maestra que el usuario usa "
    "ahora para combinar su lista con la guardada allí. Si cancela, se le ofrecerá guardar su "
    "lista aparte, en una copia en conflicto junto a la base de datos.";

// The sentence saying that No saves nothing closes the text, whether or not a kept copy is
// mentioned.
std::string SaveAfterFailedLoadText(const std::string& kept_copy_path) {
  std::string question =
      "No se pudo leer la base de datos al abrirla, así que la lista actual puede estar "
      "incompleta.\n¿Guardar la lista actual de todos modos?";
  // An empty path means no copy will be kept, so that sentence is left out.
  if (!kept_copy_path.empty()) {
    question += " Se conservará una copia del archivo anterior en \"" + kept_copy_path + "\".";
  }
  return question + "\nSi responde No, no se guardará nada.";
}

// The path is the new file where the current list goes if the answer is Yes.
std::string StoreConflictCopyText(const std::string& conflict_copy_path) {
  return "La base de datos cambió en el disco desde que se abrió: otro programa u otra "
         "computadora la modificó.\n\n¿Conservar las dos? La lista actual se guardará en un "
         "archivo nuevo:\n\"" +
         conflict_copy_path +
         "\"\ny la base de datos del disco y su copia de respaldo quedarán como están."
         "\n\nSi responde No, la lista actual reemplazará a la base de datos del disco; si su "
         "clave maestra cambió en otra computadora, no se guardará nada.";
}

// The count arrives as text through VaultQuestionText's path argument. Exactly "1" gets the
// singular wording; anything else, "0" included, gets the plural: "Se encontraron 3 copias…".
std::string MergeConflictCopiesText(const std::string& count) {
  if (count == "1") {
    return "Se encontró 1 copia en conflicto de su lista: la dejó la sincronización con otra "
           "computadora cuando las dos guardaron a la vez. Sus entradas se pueden combinar con "
           "la lista, y la copia se quitará una vez guardada la lista; ¿combinarla ahora?";
  }
  return "Se encontraron " + count +
         " copias en conflicto de su lista: las dejó la sincronización con otra computadora "
         "cuando las dos guardaron a la vez. Sus entradas se pueden combinar con la lista, y "
         "las copias se quitarán una vez guardada la lista; ¿combinarlas ahora?";
}

}  // namespace

// What `path` holds depends on the question: a file path for the failed-load and conflict-copy
// texts, a count for kMergeConflictCopies, and nothing used for the two backup questions.
std::string VaultQuestionText(VaultQuestion question, const std::string& path) {
  switch (question) {
    case VaultQuestion::kOpenBackup:
      return "Deseas Abrir y cargar la base de datos BACKUP ?";
    case VaultQuestion::kUseBackup:
      return "Usar el archivo BACKUP de ahora en adelante?";
    case VaultQuestion::kSaveAfterFailedLoad:
      return SaveAfterFailedLoadText(path);
    case VaultQuestion::kStoreConflictCopy:
      return StoreConflictCopyText(path);
    case VaultQuestion::kMergeConflictCopies:
      return MergeConflictCopiesText(path);
  }
  // Reached only for a value outside the enumerators; the result is then an empty text.
  return {};
}

// `path` is used only by kKeepCopyFailed, kBackupNotRefreshed and kFileNotMerged; the other
// notices have fixed texts.
std::string VaultNoticeText(VaultNotice notice, const std::string& path) {
  switch (notice) {
    case VaultNotice::kVaultLeftAsIs:
      return "No se pudo leer la base de datos al abrirla. Los archivos se dejaron en el disco "
             "tal como estaban; no se guardó nada.";
    case VaultNotice::kKeepCopyFailed:
      return "No se pudo guardar una copia del archivo anterior en \"" + path +
             "\". No se guardó nada.";
    case VaultNotice::kBackupNotRefreshed:
      return BackupNotRefreshedText(path);
    case VaultNotice::kFolderSyncing:
      return "La carpeta de este usuario se está sincronizando: tiene a la vez archivos que no "
             "se corresponden (data.ini y la lista de dos formas distintas). No se guardó nada "
             "y la ventana sigue abierta con su lista; vuelva a intentarlo en un momento.";
    case VaultNotice::kFileNotMerged:
      return "No se pudo abrir \"" + path +
             "\" como una lista de este usuario (con su clave maestra). No se combinó nada.";
    case VaultNotice::kWrongPassword:
      return "Esa no es la clave maestra que este usuario usa ahora. No se guardó nada y la "
             "ventana sigue abierta con su lista; la clave se volverá a pedir al guardar.";
  }
  return {};
}

std::string UnableToCreateFileText(const std::string& path) {
  return "Unable to create file \"" + path + "\"";
}

bool WindowVaultPrompts::Ask(VaultQuestion question, const std::string& path) {
  const std::string text = VaultQuestionText(question, path);
  // Keeping both files loses nothing: that answer is the default, and a box
  // closed without an answer takes it.
  if (question == VaultQuestion::kStoreConflictCopy ||
      question == VaultQuestion::kMergeConflictCopies) {
    return ConfirmUnlessDeclined(parent_, text);
  }
  // All other questions go through Confirm.
  return Confirm(parent_, text);
}

void WindowVaultPrompts::Tell(VaultNotice notice, const std::string& path) {
  ShowMessage(parent_, VaultNoticeText(notice, path));
}

// Both error reports use the same box as uncaught errors; only the text differs.
void WindowVaultPrompts::ReportError(const std::string& message) {
  ReportUncaughtError(parent_, message);
}

void WindowVaultPrompts::ReportUnableToCreate(const std::string& path) {
  ReportUncaughtError(parent_, UnableToCreateFileText(path));
}

void WindowVaultPrompts::TellMerged(const MergeReport& report) {
  ShowInformation(parent_, MergeReportText(report));
}

std::optional<DerivedKeys> WindowVaultPrompts::DeriveKeysFor(const Secret& password,
                                                             const KdfParams& params,
                                                             const Salt& salt) {
  // Stays empty unless the background work completes the derivation.
  std::optional<DerivedKeys> keys;
  // About a second: the window stays drawn meanwhile.
  const WorkEnd end = RunInBackground(
      GTK_WIDGET(parent_), [&] { keys.emplace(DeriveKeys(password.view(), params, salt)); });
  // A window closed during the work discards any result. Any other end returns `keys` as the work
  // left it.
  if (end == WorkEnd::kWindowClosed) return std::nullopt;
  return keys;
}

std::optional<Secret> WindowVaultPrompts::AskMasterPassword() {
  // The text explains why the password is asked again, and what cancelling leads to.
  return PasswordBox(parent_, "Clave maestra", kAskMasterPasswordText);
}

}  // namespace pivra::ui
