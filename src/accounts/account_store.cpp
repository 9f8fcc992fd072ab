#include "accounts/account_store.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "accounts/ini_file.h"
#include "accounts/verifier.h"
#include "common/file_io.h"

namespace pivra {
namespace {

using Refusal = CreateUserResult::Refusal;

// ".x" is hidden; ".", ".." and "..x" are not.
bool IsHidden(const std::string& name) {
  return name.size() >= 2 && name[0] == '.' && name[1] != '.';
}

// Sockets, devices and FIFOs are never users and are not counted either.
bool IsSpecialFile(mode_t mode) {
  return S_ISSOCK(mode) || S_ISBLK(mode) || S_ISCHR(mode) || S_ISFIFO(mode);
}

// A user name must be exactly one folder name inside the users folder.
bool IsSingleFolderName(const std::string& name) {
  return name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

bool SomethingAt(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// One folder level, mode 0700; a failure (already there, parent missing) is
// not an error here: writing data.ini reports what matters. True when made.
bool TryMakeFolder(const std::string& path) {
  return ::mkdir(path.c_str(), 0700) == 0;
}

// Takes back the folders an attempt made, innermost first. Only empty
// folders go: anything someone else put there meanwhile stays.
void RemoveFolders(const std::vector<std::string>& made) {
  for (auto it = made.rbegin(); it != made.rend(); ++it) ::rmdir(it->c_str());
}

CreateUserResult Refused(Refusal why) {
  return {CreateUserResult::Kind::kRefused, why, {}};
}

}  // namespace

UserScan ScanUsers(const Paths& paths) {
  UserScan scan;
  const std::string folder = paths.users_folder();
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return scan;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (IsHidden(name)) continue;
    struct stat st;
    if (::stat((folder + "/").append(name).c_str(), &st) != 0) continue;
    if (IsSpecialFile(st.st_mode)) continue;
    ++scan.count;
    if (S_ISDIR(st.st_mode) && name != "." && name != "..") scan.rows.push_back({name, 0});
  }
  ::closedir(dir);
  return scan;
}

CreateUserResult CreateUser(const Paths& paths, const std::string& name,
                            const std::string& password, const std::string& repeated) {
  if (name.empty() || password.empty() || repeated.empty()) return Refused(Refusal::kEmptyField);
  if (repeated != password) return Refused(Refusal::kPasswordsDiffer);
  // Decided before anything is written: the name may not leave the users
  // folder, and an existing user's files are never touched.
  if (!IsSingleFolderName(name)) return Refused(Refusal::kBadName);
  const std::string user_folder = paths.user_folder(name);
  if (SomethingAt(user_folder)) return Refused(Refusal::kNameTaken);

  // A user whose data.ini could not be written would be listed for good and
  // could never log in: what this attempt made goes again on failure.
  std::vector<std::string> made;
  if (TryMakeFolder(user_folder)) made.push_back(user_folder);
  if (TryMakeFolder(paths.backup_folder(name))) made.push_back(paths.backup_folder(name));
  try {
    const std::string settings = paths.settings_file(name);
    IniFile ini = IniFile::Load(settings);
    ini.WriteString("settings", "tux", MakeVerifier(password));
    for (std::string& folder : fileio::MakeDirectories(fileio::FolderOf(settings))) {
      made.push_back(std::move(folder));
    }
    ini.Save(settings);
  } catch (const fileio::FileError& e) {
    RemoveFolders(made);
    return {CreateUserResult::Kind::kFailed, Refusal::kNone, e.what()};
  }
  return {};
}

}  // namespace pivra
