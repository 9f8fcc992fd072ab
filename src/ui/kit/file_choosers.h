// GTK's chooser for a file to be written. The program asks about an existing
// file itself, in its own words, so the chooser does not.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>

namespace pivra::ui {

// A chooser for a new file, opening in `folder` with `name` typed in, with
// "Cancelar" and `accept`; the file chosen (which may exist already), or
// nullopt. A lock closes it as "Cancelar" would.
std::optional<std::string> ChooseFileToSave(GtkWindow* parent, const std::string& title,
                                            const std::string& accept, const std::string& folder,
                                            const std::string& name);

}  // namespace pivra::ui
