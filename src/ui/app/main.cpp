// Pivra: a password keeper. The program takes no arguments of its own;
// gtk_init consumes the toolkit's standard ones.
#include <gtk/gtk.h>

#include "accounts/paths.h"
#include "common/process_guard.h"
#include "ui/app/program_identity.h"
#include "ui/app/startup.h"

namespace {

// GSlice (GLib before 2.76) keeps freed blocks in magazines of its own, out
// of reach of the wiping free (src/process): GLib must take every block from
// malloc. GLib's own constructor starts GSlice, and the C library sets up the
// environment after the point where G_SLICE could still be set, so the setting
// goes in from the program's pre-initialisers, which run before any library's.
void UseMallocForGSlice(int, char**, char**) {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  g_slice_set_config(G_SLICE_CONFIG_ALWAYS_MALLOC, TRUE);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

[[gnu::section(".preinit_array"), gnu::used]] void (*before_libraries)(int, char**,
                                                                       char**) = UseMallocForGSlice;

}  // namespace

int main(int argc, char** argv) {
  pivra::HardenProcess();
  pivra::ui::NameProgram();  // before gtk_init, which would name it after argv[0]
  gtk_init(&argc, &argv);
  return pivra::RunPivra(pivra::ExecutableFolder());
}
