// "Combinar con archivo..." of the window menu: merges another vault file of
// this user (a copy from another computer, a conflict copy, an old backup)
// into the list by the same rules as a store that finds the vault changed,
// and stores the list at once.
#include "ui/kit/message_boxes.h"
#include "ui/main_window/main_window.h"
#include "vault/vault_store.h"

namespace pivra {

void TForm2::OnMergeWithFile() {
  if (store_.read_only()) return;
  const std::optional<std::string> path =
      ui::ChooseFileToOpen(gtk_window(), "Combinar con archivo", "Combinar", store_.user_folder());
  if (!path) return;
  MergeReport report;
  const SaveResult result = store_.MergeFile(entries_, *path, prompts_, report);
  RefreshCount();
  if (result == SaveResult::kDone && !report.changed()) {
    ui::ShowInformation(gtk_window(),
                        "La lista ya tenía todo lo que hay en ese archivo; no se cambió nada.");
  }
}

}  // namespace pivra
