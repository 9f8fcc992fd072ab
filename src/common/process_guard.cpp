/*
 * Hardens the process by disabling core files and memory dumps.
 */
#include "common/process_guard.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <csignal>

namespace pivra {

void HardenProcess() {
  const rlimit none{0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  // Oversized writes then fail with EFBIG.
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace pivra
