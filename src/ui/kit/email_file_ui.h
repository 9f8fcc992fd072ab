// emails.txt (AppPaths().emails_file()) as the dialogs use it: a file that cannot be read or
// written is reported in a Spanish error box with the system's reason, and the command that needed
// it ends there.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <vector>

#include "common/file_io.h"

namespace pivra::ui {

// The lines of emails.txt (a missing file is an empty list), or nullopt
// after the error box.
std::optional<std::vector<std::string>> LoadEmailsOrReport(GtkWindow* parent);

// The error box for a failed read or write of emails.txt.
void ReportEmailsReadError(GtkWindow* parent, const fileio::FileError& error);
void ReportEmailsWriteError(GtkWindow* parent, const fileio::FileError& error);

}  // namespace pivra::ui
