/*
 * Builds a modal GTK save chooser and runs it inside a ModalScope whose action answers the dialog
 * with Cancelar. It returns the chosen local filename only on accept. The dialog is destroyed on
 * every path once created.
 */
#include "ui/kit/file_choosers.h"

#include "ui/kit/modal_gate.h"

namespace pivra::ui {

std::optional<std::string> ChooseFileToSave(GtkWindow* parent, const std::string& title,
                                            const std::string& accept, const std::string& folder,
                                            const std::string& name) {
  // A lock is closing every box: this one is answered as its "Cancelar".
  if (ClosingModals()) return std::nullopt;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SAVE, "Cancelar", GTK_RESPONSE_CANCEL,
      accept.c_str(), GTK_RESPONSE_ACCEPT, nullptr);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  if (parent != nullptr) gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, FALSE);
  // An empty folder leaves the chooser in its own starting folder.
  if (!folder.empty()) gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  gtk_file_chooser_set_current_name(chooser, name.c_str());
  int response = GTK_RESPONSE_CANCEL;
  {
    const ModalScope scope(
        [dialog] { gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL); });
    response = gtk_dialog_run(GTK_DIALOG(dialog));
    // A lock may have ended the run with any response, so a cancelled scope forces Cancelar and no
    // file is returned.
    if (scope.cancelled()) response = GTK_RESPONSE_CANCEL;
  }
  std::optional<std::string> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    // The filename comes back newly allocated, or null when none is chosen; it is copied into the
    // optional and freed.
    if (gchar* file = gtk_file_chooser_get_filename(chooser)) {
      chosen = file;
      g_free(file);
    }
  }
  gtk_widget_destroy(dialog);
  return chosen;
}

}  // namespace pivra::ui
