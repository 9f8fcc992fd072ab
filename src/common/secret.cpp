#include "common/secret.h"

#include <string.h>

namespace pivra {

void Wipe(void* p, std::size_t n) noexcept {
  if (p != nullptr && n != 0) explicit_bzero(p, n);
}

void WipeString(std::string& s) noexcept {
  Wipe(s.data(), s.capacity());
  s.clear();
}

}  // namespace pivra
