/*
 * Reads the /proc/self/exe link to find the running program's folder.
 */
#include "accounts/paths.h"

#include <unistd.h>
#include <climits>

namespace pivra {

std::string ExecutableFolder() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
  // A link that fills the whole buffer may be truncated, so it counts as unreadable.
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) return {};
  std::string exe(buf, static_cast<std::size_t>(n));
  return exe.substr(0, exe.rfind('/') + 1);
}

}  // namespace pivra
