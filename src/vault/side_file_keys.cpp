/*
 * Derives a 32-byte master key from the credentials: a crypto_kdf sub-key of the vault key for a
 * modern user, or an unkeyed personalized BLAKE2b digest of the password for a classic one.
 * SideFileSubKey then draws each file's keys from that master by number and context, so the same
 * credentials give the same keys.
 */
#include "vault/side_file_keys.h"

#include <string_view>

#include "common/sodium_start.h"

namespace pivra {
namespace {

// The master key's own derivation, as the version records have always
// made it.
constexpr KeyContext kMasterContext = "PivraRec";
// Changing this number or the context above changes every modern user's side file keys.
constexpr std::uint64_t kMasterSubkey = 1;
static_assert(crypto_kdf_KEYBYTES == 32);

}  // namespace

SecretBytes SideFileMasterKey(const Credentials& credentials) {
  EnsureSodium();
  SecretBytes master(crypto_kdf_KEYBYTES);
  if (credentials.modern()) {
    const SecretBytes& vault_key = credentials.key().key;
    crypto_kdf_derive_from_key(master.data(), master.size(), kMasterSubkey, kMasterContext,
                               vault_key.data());
    return master;
  }
  const std::string_view password = credentials.password().view();
  // Fourteen characters fill the sixteen-byte field; the last two bytes are zero.
  unsigned char personal[crypto_generichash_blake2b_PERSONALBYTES] = {
      'P', 'i', 'v', 'r', 'a', 'C', 'l', 'a', 's', 'i', 'c', 'R', 'e', 'c'};
  crypto_generichash_blake2b_salt_personal(master.data(), master.size(),
                                           reinterpret_cast<const unsigned char*>(password.data()),
                                           password.size(), nullptr, 0, nullptr, personal);
  return master;
}

SecretBytes SideFileSubKey(const SecretBytes& master, std::uint64_t id, const KeyContext& context,
                           std::size_t size) {
  SecretBytes key(size);
  crypto_kdf_derive_from_key(key.data(), key.size(), id, context, master.data());
  return key;
}

}  // namespace pivra
