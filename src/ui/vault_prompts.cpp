/*
 * Forwards each VaultPrompts call to a message box from the dialogs module, shown over the window
 * given at construction. Only the conflict-copy question uses ConfirmUnlessDeclined.
 */
#include "ui/vault_prompts.h"

#include "ui/dialogs.h"

namespace pivra::ui {

bool WindowVaultPrompts::AskYesNo(const std::string& question) {
  return Confirm(parent_, question);
}

void WindowVaultPrompts::ReportError(const std::string& message) {
  ReportUncaughtError(parent_, message);
}

void WindowVaultPrompts::Warn(const std::string& message) {
  ShowMessage(parent_, message);
}

bool WindowVaultPrompts::AskStoreConflictCopy(const std::string& question) {
  return ConfirmUnlessDeclined(parent_, question);
}

}  // namespace pivra::ui
