// The vault store's questions and reports worded in Spanish, as the
// program's message boxes.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "vault/vault_store.h"

namespace pivra::ui {

// The words of each question and notice; `path` as VaultPrompts says.
std::string VaultQuestionText(VaultQuestion question, const std::string& path);
std::string VaultNoticeText(VaultNotice notice, const std::string& path);
// Unable to create file "<path>"
std::string UnableToCreateFileText(const std::string& path);

class WindowVaultPrompts : public VaultPrompts {
 public:
  // Boxes stay above `parent` (the main window).
  explicit WindowVaultPrompts(GtkWindow* parent) : parent_(parent) {}

  [[nodiscard]] bool Ask(VaultQuestion question, const std::string& path) override;
  void Tell(VaultNotice notice, const std::string& path) override;
  void ReportError(const std::string& message) override;
  void ReportUnableToCreate(const std::string& path) override;
  void TellMerged(const MergeReport& report) override;
  std::optional<DerivedKeys> DeriveKeysFor(const Secret& password, const KdfParams& params,
                                           const Salt& salt) override;
  std::optional<Secret> AskMasterPassword() override;

 private:
  GtkWindow* parent_;
};

}  // namespace pivra::ui
