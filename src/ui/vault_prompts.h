// The vault store's questions and reports as the program's message boxes.
#pragma once

#include <gtk/gtk.h>

#include "vault/vault_store.h"

namespace pivra::ui {

class WindowVaultPrompts : public VaultPrompts {
 public:
  // Boxes stay above `parent` (the main window).
  explicit WindowVaultPrompts(GtkWindow* parent) : parent_(parent) {}

  bool AskYesNo(const std::string& question) override;
  void ReportError(const std::string& message) override;
  void Warn(const std::string& message) override;
  bool AskStoreConflictCopy(const std::string& question) override;

 private:
  GtkWindow* parent_;
};

}  // namespace pivra::ui
