// Process settings a password keeper needs before it touches any secret.
#pragma once

namespace pivra {

// Keeps the process's memory (master password, decrypted vault) out of core
// dumps and away from debuggers of the same user, and makes a write past the
// file-size limit fail with an error the program reports instead of killing
// it with SIGXFSZ half-way through a store.
void HardenProcess();

}  // namespace pivra
