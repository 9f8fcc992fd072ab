// Pivra: a password keeper. The program takes no arguments of its own;
// gtk_init consumes the toolkit's standard ones.
#include <gtk/gtk.h>

#include "accounts/paths.h"
#include "common/process_guard.h"
#include "ui/app/program_identity.h"
#include "ui/app/startup.h"

int main(int argc, char** argv) {
  pivra::HardenProcess();
  pivra::ui::NameProgram();  // before gtk_init, which would name it after argv[0]
  gtk_init(&argc, &argv);
  return pivra::RunPivra(pivra::ExecutableFolder());
}
