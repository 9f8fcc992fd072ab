#include "vault/user_upgrade.h"

#include <sys/types.h>

#include <optional>

#include "accounts/modern_settings.h"
#include "accounts/user_unlock.h"
#include "common/file_io.h"
#include "common/secret_file.h"
#include "vault/conflict_copies.h"
#include "vault/entry_merge.h"
#include "vault/modern_vault.h"
#include "vault/vault_codec.h"
#include "vault/vault_stream.h"
#include "vault/vault_stream_pages.h"
#include "vault/version_records.h"

namespace pivra {
namespace {

constexpr mode_t kVaultMode = 0600;

// Something is at `path`, readable or not: only "no such file" means absent,
// so a dangling link or a refused look is a file that cannot be read.
bool Present(const std::string& path) {
  return fileio::Examine(path) != fileio::PathState::kAbsent;
}

// Thrown inside the procedure to end it with a result; nothing escapes.
struct Stop {
  UpgradeResult result;
};

[[noreturn]] void StopWith(UpgradeStatus status, std::string detail) {
  throw Stop{UpgradeResult{status, std::move(detail)}};
}

SecretPages ReadWhole(const std::string& path) {
  try {
    return fileio::ReadSecretFile(path);
  } catch (const fileio::FileError& e) {
    StopWith(UpgradeStatus::kUnreadable, path + ": " + e.what());
  }
}

// The list in a vault file; `id`, when given, receives the file's version.
EntryList ReadVaultFile(const std::string& path, const VaultCodec& codec, VersionId* id = nullptr) {
  SecretPages bytes = ReadWhole(path);
  if (id != nullptr) *id = VersionIdOf(bytes.bytes());
  EntryList list;
  try {
    codec.ReadInto(bytes, list);
  } catch (const VaultStreamError& e) {
    StopWith(UpgradeStatus::kUnreadable, path + ": " + e.what());
  }
  return list;
}

// The list the program would show: the vault, else an old plain file, else none.
EntryList ReadClassicVault(const Paths& paths, const std::string& user, const VaultCodec& codec,
                           std::optional<VersionId>& id) {
  VersionId read{};
  if (Present(paths.vault_file(user))) {
    EntryList list = ReadVaultFile(paths.vault_file(user), codec, &read);
    id = read;
    return list;
  }
  const std::string plain = paths.vault_plain_file(user);
  if (!Present(plain)) return EntryList();
  SecretPages bytes = ReadWhole(plain);
  id = VersionIdOf(bytes.bytes());
  EntryList list;
  try {
    ReadVaultStreamConsuming(bytes, list);
  } catch (const VaultStreamError& e) {
    StopWith(UpgradeStatus::kUnreadable, plain + ": " + e.what());
  }
  return list;
}

// The text a link to the modern file gets when `classic` is a link: the
// modern file lives beside the classic one's target, named as it is with
// ".datx" for ".datc". nullopt when `classic` is no link.
std::optional<std::string> ModernLinkText(const std::string& classic) {
  std::optional<std::string> text;
  try {
    text = fileio::LinkText(classic);
  } catch (const fileio::FileError& e) {
    StopWith(UpgradeStatus::kUnreadable, classic + ": " + e.what());
  }
  if (!text) return std::nullopt;
  const std::string suffix = ".datc";
  if (text->ends_with(suffix)) return text->substr(0, text->size() - suffix.size()) + ".datx";
  return *text + ".datx";
}

// Removes `path` and, when it is a link, the file it leads to.
void DeleteWithTarget(const std::string& path) {
  try {
    const std::string target = fileio::ResolveLinks(path);
    if (target != path) fileio::DeleteFile(target);
  } catch (const fileio::FileError&) {
    // A link that leads nowhere: only the link itself is there to remove.
  }
  fileio::DeleteFile(path);
}

// Weak copies of the list beside the vault that an upgrade folds in: the
// conflict copies of the classic form and the copies kept before storing over
// a vault that could not be read.
bool IsWeakCopyName(const std::string& name) {
  return (IsConflictCopyName(name) && IsClassicConflictCopyName(name)) ||
         name.starts_with("vst.datc.anterior");
}

bool SameEntries(const EntryList& a, const EntryList& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!(a.entry(i) == b.entry(i))) return false;
  }
  return true;
}

class Upgrade {
 public:
  Upgrade(const Paths& paths, const std::string& user, const Secret& password,
          const DerivedKeys& keys)
      : paths_(paths),
        user_(user),
        classic_(Credentials::Classic(password.view())),
        modern_(Credentials::Modern(CopyKey(keys.vault))),
        keys_(keys),
        records_(paths.backup_folder(user), modern_.credentials()) {}

  UpgradeResult Run() {
    std::optional<VersionId> vault_id;
    EntryList vault = ReadClassicVault(paths_, user_, classic_, vault_id);
    std::optional<VersionId> backup_id;
    std::optional<EntryList> backup;
    if (Present(paths_.backup_vault_file(user_))) {
      VersionId id{};
      backup = ReadVaultFile(paths_.backup_vault_file(user_), classic_, &id);
      backup_id = id;
    }
    std::vector<KnownVersion> vault_parents;
    if (vault_id) vault_parents.push_back(KnownVersion{*vault_id, records_.digester().Of(vault)});
    const std::vector<std::string> weak_copies = MergeWeakCopies(vault, vault_parents);
    const std::optional<std::string> vault_link = ModernLinkText(paths_.vault_file(user_));
    const std::optional<std::string> backup_link = ModernLinkText(paths_.backup_vault_file(user_));
    try {
      WriteChecked(paths_.modern_vault_file(user_), vault, vault_parents, vault_link);
      if (backup) {
        std::vector<KnownVersion> parents;
        if (backup_id) parents.push_back(KnownVersion{*backup_id, records_.digester().Of(*backup)});
        WriteChecked(paths_.modern_backup_vault_file(user_), *backup, parents, backup_link);
      } else {
        fileio::DeleteFile(paths_.modern_backup_vault_file(user_));
      }
      SwitchDataIni();
    } catch (const Stop&) {
      RemoveNewFiles();
      throw;
    }
    // The user is modern now: what follows only tidies up.
    // A classic file that is a link goes with what it leads to: the weak
    // copy must not stay where the link pointed.
    for (const std::string& old :
         {paths_.vault_file(user_), paths_.backup_vault_file(user_), paths_.vault_plain_file(user_),
          paths_.backup_plain_file(user_)}) {
      DeleteWithTarget(old);
    }
    for (const std::string& copy : weak_copies) DeleteWithTarget(copy);
    SealBeforeMergeCopies();
    return UpgradeResult{UpgradeStatus::kUpgraded, ""};
  }

 private:
  static VaultKey CopyKey(const VaultKey& key) {
    VaultKey copy;
    copy.params = key.params;
    copy.salt = key.salt;
    copy.key = key.key;
    return copy;
  }

  // The classic conflict copies beside the vault (a sync tool's, or kept by
  // an earlier version) that open with the password: their entries join the
  // list, so that no copy under the weak cipher need stay. Those are
  // returned, to be removed once the user is modern.
  std::vector<std::string> MergeWeakCopies(EntryList& vault, std::vector<KnownVersion>& parents) {
    std::vector<std::string> merged;
    for (const std::string& name : fileio::NamesIn(paths_.user_folder(user_))) {
      if (!IsWeakCopyName(name)) continue;
      const std::string path = paths_.user_folder(user_) + "/" + name;
      EntryList theirs;
      VersionId id{};
      try {
        theirs = ReadVaultFile(path, classic_, &id);
      } catch (const Stop&) {
        continue;  // another password's: left as it is
      }
      // No common earlier list is known here: what the copy has more is added.
      MergeEntries({}, vault, theirs, records_.digester());
      parents.push_back(KnownVersion{id, records_.digester().Of(theirs)});
      merged.push_back(path);
    }
    return merged;
  }

  // The dated copies of the list kept before merges (in the backup folder)
  // are sealed in the modern form under the same dates; one that does not
  // open with the password stays as it is.
  void SealBeforeMergeCopies() {
    const std::string folder = paths_.backup_folder(user_);
    const std::string prefix = "vst.datc.antes-de-combinar-";
    for (const std::string& name : fileio::NamesIn(folder)) {
      if (!name.starts_with(prefix)) continue;
      std::string old = folder;
      old.append("/").append(name);
      std::string sealed_path = folder;
      sealed_path.append("/vst.datx").append(name, prefix.find(".antes"));
      try {
        const EntryList list = ReadVaultFile(old, classic_);
        const SecretBytes sealed = modern_.Encode(list);
        fileio::WriteFileAtomic(sealed_path, sealed.data(), sealed.size(), kVaultMode,
                                fileio::Permissions::kExactly);
        fileio::DeleteFile(old);
      } catch (const Stop&) {
        continue;
      } catch (const std::exception&) {
        continue;  // left for the user; the list itself is upgraded
      }
    }
  }

  // Writes the sealed list (a stale file from an interrupted upgrade is
  // removed first, so the new one is created 0600), then reads it back, and
  // records what it was made from. With `link_text` the path is made a link
  // with that text first, and the file it leads to is the one written.
  void WriteChecked(const std::string& path, const EntryList& list,
                    const std::vector<KnownVersion>& parents,
                    const std::optional<std::string>& link_text) {
    SecretBytes sealed;
    try {
      sealed = modern_.Encode(list);
    } catch (const std::length_error& e) {
      StopWith(UpgradeStatus::kNotWritten, path + ": " + e.what());
    }
    DeleteWithTarget(path);
    try {
      if (link_text) fileio::MakeLink(*link_text, path);
      written_.push_back(path);
      fileio::WriteFileAtomic(path, sealed.data(), sealed.size(), kVaultMode,
                              fileio::Permissions::kExactly);
    } catch (const fileio::FileError& e) {
      StopWith(UpgradeStatus::kNotWritten, path + ": " + e.what());
    }
    // The classic versions it came from get records under the new keys too,
    // so that a classic window still open elsewhere finds its base.
    try {
      std::vector<VersionId> parent_ids;
      for (const KnownVersion& parent : parents) {
        records_.Write(parent.id, parent.entries, {});
        recorded_.push_back(parent.id);
        parent_ids.push_back(parent.id);
      }
      const VersionId written = VersionIdOf({sealed.data(), sealed.size()});
      records_.Write(written, records_.digester().Of(list), parent_ids);
      recorded_.push_back(written);
    } catch (const fileio::FileError&) {
      // A later merge is then two-way: nothing lost.
    }
    sealed.clear();
    EntryList read_back;
    try {
      read_back = ReadVaultFile(path, modern_);
    } catch (const Stop& stop) {
      StopWith(UpgradeStatus::kMismatch, stop.result.detail);
    }
    if (!SameEntries(read_back, list)) {
      StopWith(UpgradeStatus::kMismatch, path + ": no coincide con la lista");
    }
  }

  // The one step that changes the user's form.
  void SwitchDataIni() {
    const std::string path = paths_.settings_file(user_);
    const ModernSettings settings{keys_.vault.params, keys_.vault.salt, keys_.check};
    try {
      ModernSettingsIni(settings).Save(path);
    } catch (const fileio::FileError& e) {
      // The replacement may have happened before the failure (the folder's
      // sync): then the user is modern and the new files must stay.
      if (StillClassic()) StopWith(UpgradeStatus::kNotWritten, path + ": " + e.what());
    }
  }

  bool StillClassic() const {
    try {
      return UserFormOf(paths_, user_) == UserForm::kClassic;
    } catch (const fileio::FileError&) {
      return true;
    }
  }

  void RemoveNewFiles() {
    if (!StillClassic()) return;
    for (const std::string& path : written_) DeleteWithTarget(path);
    for (const VersionId& id : recorded_) records_.Forget(id);
  }

  const Paths& paths_;
  const std::string& user_;
  VaultCodec classic_;
  VaultCodec modern_;
  const DerivedKeys& keys_;
  VersionRecords records_;
  std::vector<VersionId> recorded_;
  std::vector<std::string> written_;
};

}  // namespace

DerivedKeys NewModernKeys(std::string_view password) {
  return DeriveKeys(password, DefaultKdfParams(), NewSalt());
}

UpgradeResult UpgradeUser(const Paths& paths, const std::string& user, const Secret& password,
                          const DerivedKeys& keys) {
  try {
    if (UserFormOf(paths, user) == UserForm::kModern) {
      return UpgradeResult{UpgradeStatus::kAlreadyModern, ""};
    }
  } catch (const fileio::FileError& e) {
    return UpgradeResult{UpgradeStatus::kUnreadable, paths.settings_file(user) + ": " + e.what()};
  }
  try {
    return Upgrade(paths, user, password, keys).Run();
  } catch (const Stop& stop) {
    return stop.result;
  }
}

std::string UpgradeFailureMessage(const UpgradeResult& result) {
  switch (result.status) {
    case UpgradeStatus::kUpgraded:
      return "";
    case UpgradeStatus::kAlreadyModern:
      return "Este usuario ya usa el cifrado moderno.";
    case UpgradeStatus::kUnreadable:
      return "No se pudo leer la base de datos (" + result.detail + "). No se cambi\xc3\xb3 nada.";
    case UpgradeStatus::kNotWritten:
      return "No se pudo escribir el archivo nuevo (" + result.detail +
             "). No se cambi\xc3\xb3 nada.";
    case UpgradeStatus::kMismatch:
      return "El archivo nuevo no se pudo leer de vuelta igual a la lista (" + result.detail +
             "). No se cambi\xc3\xb3 nada.";
  }
  return "";
}

}  // namespace pivra
