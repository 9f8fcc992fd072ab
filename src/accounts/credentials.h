// What a successful login hands to the vault store: the master password for a
// user in the classic form (its vault is keyed from the password itself), or
// the derived vault key for a user in the modern form (the password is then
// not kept at all).
#pragma once

#include <stdexcept>
#include <string_view>
#include <utility>

#include "accounts/user_key.h"
#include "common/secret.h"

namespace pivra {

class Credentials {
 public:
  // The password moves in: no second copy is left behind.
  static Credentials Classic(Secret password) {
    Credentials c;
    c.password_ = std::move(password);
    return c;
  }
  static Credentials Classic(std::string_view password) { return Classic(Secret(password)); }
  static Credentials Modern(VaultKey key) {
    Credentials c;
    c.modern_ = true;
    c.key_ = std::move(key);
    return c;
  }

  bool modern() const noexcept { return modern_; }
  // The classic form's master password; empty for a modern user.
  const Secret& password() const noexcept { return password_; }
  // The modern form's key. Only for a modern user.
  const VaultKey& key() const {
    if (!modern_) throw std::logic_error("a classic user has no vault key");
    return key_;
  }

 private:
  Credentials() = default;

  bool modern_ = false;
  Secret password_;
  VaultKey key_;
};

}  // namespace pivra
