/*
 * Runs libsodium's start-up once per process.
 */
#include "common/sodium_start.h"

#include <sodium.h>

#include <stdexcept>

namespace pivra {

void EnsureSodium() {
  // Initialised once; a failure is remembered and thrown on every call.
  static const bool ready = sodium_init() >= 0;
  if (!ready)
    throw std::runtime_error("no se pudo iniciar libsodium (cifrado y números aleatorios)");
}

}  // namespace pivra
