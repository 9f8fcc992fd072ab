// libsodium's one start-up for the whole program: its random generator and
// the fastest code for this processor are chosen once, before first use.
#pragma once

namespace pivra {

// Starts libsodium the first time it is called (later calls cost nothing).
// Throws std::runtime_error with a Spanish message when it cannot start.
void EnsureSodium();

}  // namespace pivra
