// Every path of the program, composed in one place. Each is a plain
// concatenation of fixed pieces after the executable folder: no normalisation,
// no escaping. Callers that take a user name from outside check it first
// (see account_store.h).
#pragma once

#include <string>

namespace pivra {

// The folder of the running program as /proc/self/exe names it, up to and
// including its last "/". Empty when the link cannot be read.
std::string ExecutableFolder();

class Paths {
 public:
  // `exe_folder` must end in "/" (ExecutableFolder() does; tests pass a
  // temporary folder).
  explicit Paths(std::string exe_folder)
      : exe_(std::move(exe_folder)), config_(exe_ + "Pivra_config") {}

  // For the command-line companion's --config option: a config folder given
  // whole instead of found beside the executable.
  static Paths WithConfigFolder(std::string config_folder) {
    Paths p("");
    p.config_ = std::move(config_folder);
    return p;
  }

  const std::string& exe_folder() const { return exe_; }
  const std::string& config_folder() const { return config_; }
  std::string users_folder() const { return config_folder() + "/" + "users"; }
  std::string scan_pattern() const { return users_folder() + "/" + "*"; }
  std::string emails_file() const { return config_folder() + "/" + "emails.txt"; }

  std::string user_folder(const std::string& user) const { return users_folder() + "/" + user; }
  std::string settings_file(const std::string& user) const {
    return user_folder(user) + "/" + "data.ini";
  }
  // The user's lock preferences (see session_settings.h).
  std::string preferences_file(const std::string& user) const {
    return user_folder(user) + "/" + "preferencias.ini";
  }
  std::string backup_folder(const std::string& user) const {
    return user_folder(user) + "/" + "bak";
  }
  std::string vault_file(const std::string& user) const {
    return user_folder(user) + "/" + "vst.datc";
  }
  std::string vault_plain_file(const std::string& user) const {
    return user_folder(user) + "/" + "vst.dat";
  }
  std::string backup_vault_file(const std::string& user) const {
    return backup_folder(user) + "/" + "vst.datc";
  }
  std::string backup_plain_file(const std::string& user) const {
    return backup_folder(user) + "/" + "vst.dat";
  }
  // The vault of a user in the modern form, and its backup copy.
  std::string modern_vault_file(const std::string& user) const {
    return user_folder(user) + "/" + "vst.datx";
  }
  std::string modern_backup_vault_file(const std::string& user) const {
    return backup_folder(user) + "/" + "vst.datx";
  }
  // The entries the user marked "No revisar" in the security report, as
  // keyed digests (see review_marks.h).
  std::string review_marks_file(const std::string& user) const {
    return user_folder(user) + "/" + "norevisar.dat";
  }
  // Held locked by whoever may write the user's vault (see user_lock.h).
  std::string lock_file(const std::string& user) const {
    return user_folder(user) + "/" + "pivra.lock";
  }

 private:
  std::string exe_;
  std::string config_;
};

}  // namespace pivra
