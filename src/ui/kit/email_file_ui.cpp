/*
 * Reads emails.txt through LoadEmailList and turns a fileio::FileError into a Spanish error box.
 * The box names the failed action, the file's path and the system's reason. The read path then
 * returns nullopt so the caller's command stops there.
 */
#include "ui/kit/email_file_ui.h"

#include "accounts/email_list.h"
#include "ui/app/app_state.h"
#include "ui/kit/message_boxes.h"
#include "ui/kit/widgets.h"

namespace pivra::ui {
namespace {

// The box text is the action line, the path as ShownText draws it, a blank line, then
// error.what().
void Report(GtkWindow* parent, const char* what_failed, const fileio::FileError& error) {
  ShowError(parent, std::string(what_failed) + "\n" + ShownText(AppPaths().emails_file()) + "\n\n" +
                        error.what());
}

}  // namespace

std::optional<std::vector<std::string>> LoadEmailsOrReport(GtkWindow* parent) {
  try {
    return LoadEmailList(AppPaths().emails_file());
  } catch (const fileio::FileError& error) {
    ReportEmailsReadError(parent, error);
    return std::nullopt;
  }
}

void ReportEmailsReadError(GtkWindow* parent, const fileio::FileError& error) {
  Report(parent, "No se pudo leer la lista de emails:", error);
}

void ReportEmailsWriteError(GtkWindow* parent, const fileio::FileError& error) {
  Report(parent, "No se pudo guardar la lista de emails:", error);
}

}  // namespace pivra::ui
