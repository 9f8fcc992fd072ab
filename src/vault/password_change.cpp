#include "vault/password_change.h"

#include <optional>
#include <stdexcept>
#include <utility>

#include "accounts/ini_file.h"
#include "accounts/modern_settings.h"
#include "common/file_io.h"
#include "common/secret_file.h"
#include "vault/conflict_copies.h"
#include "vault/resealed_copy.h"
#include "vault/vault_codec.h"
#include "vault/vault_files.h"
#include "vault/vault_store.h"
#include "vault/vault_stream.h"
#include "vault/version_records.h"

namespace pivra {
namespace {

using vault_files::kVaultMode;

// Thrown inside the procedure to end it with a result; nothing escapes.
struct Stop {
  PasswordChangeResult result;
};

[[noreturn]] void StopWith(PasswordChangeStatus status, std::string detail) {
  throw Stop{PasswordChangeResult{status, std::move(detail), {}}};
}

std::string Located(const std::string& path, const char* reason) {
  std::string text = path;
  text.append(": ").append(reason);
  return text;
}

Credentials ModernCredentials(const VaultKey& key) {
  VaultKey copy;
  copy.params = key.params;
  copy.salt = key.salt;
  copy.key = key.key;
  return Credentials::Modern(std::move(copy));
}

bool SameEntries(const EntryList& a, const EntryList& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!(a.entry(i) == b.entry(i))) return false;
  }
  return true;
}

// A whole file's bytes; nullopt when nothing is there.
std::optional<SecretPages> ReadIfPresent(const std::string& path) {
  if (fileio::Examine(path) == fileio::PathState::kAbsent) return std::nullopt;
  try {
    return fileio::ReadSecretFile(path);
  } catch (const fileio::FileError& e) {
    StopWith(PasswordChangeStatus::kUnreadable, Located(path, e.what()));
  }
}

EntryList Decode(const std::string& path, SecretPages& bytes, const VaultCodec& codec,
                 PasswordChangeStatus failure) {
  EntryList list;
  try {
    codec.ReadInto(bytes, list);
  } catch (const VaultStreamError& e) {
    StopWith(failure, Located(path, e.what()));
  }
  return list;
}

// What a notice of the store says, as the reason the change did not start.
std::string NoticeText(VaultNotice notice, const std::string& path) {
  switch (notice) {
    case VaultNotice::kFolderSyncing:
      return "la carpeta del usuario se está sincronizando";
    case VaultNotice::kWrongPassword:
      return "la clave maestra cambió en otra computadora";
    case VaultNotice::kKeepCopyFailed:
      return Located(path, "no se pudo guardar una copia");
    case VaultNotice::kVaultLeftAsIs:
      return "no se pudo leer la bóveda";
    case VaultNotice::kBackupNotRefreshed:
    case VaultNotice::kFileNotMerged:
      break;
  }
  return Located(path, "no se pudo combinar");
}

// The store's questions while it merges the conflict copies before the
// change: Yes to the merge, and whatever else it says ends the change.
class MergePrompts : public VaultPrompts {
 public:
  bool Ask(VaultQuestion question, const std::string& path) override {
    // Yes keeps the list beside a vault changed on disk meanwhile: nothing
    // is lost, and that copy is merged at the next try.
    if (question == VaultQuestion::kStoreConflictCopy) {
      failure = Located(path, "la bóveda cambió en el disco mientras tanto");
    }
    return true;
  }
  void Tell(VaultNotice notice, const std::string& path) override {
    // The backup copy left as it was is re-sealed as it is.
    if (notice != VaultNotice::kBackupNotRefreshed) failure = NoticeText(notice, path);
  }
  void ReportError(const std::string& message) override { failure = message; }
  void ReportUnableToCreate(const std::string& path) override {
    failure = Located(path, "no se pudo crear");
  }
  void TellMerged(const MergeReport& report) override { left_alone = report.left_alone; }

  std::optional<std::string> failure;
  std::vector<std::string> left_alone;
};

class PasswordChange {
 public:
  PasswordChange(const Paths& paths, const std::string& user, const VaultKey& current,
                 const DerivedKeys& next)
      : paths_(paths),
        user_(user),
        old_(ModernCredentials(current)),
        new_(ModernCredentials(next.vault)),
        next_(next),
        records_(paths.backup_folder(user), new_.credentials()),
        old_records_(paths.backup_folder(user), old_.credentials()) {}

  PasswordChangeResult Run() {
    CheckSettings();
    for (const std::string& path : VaultFiles()) FinishEarlierChange(path);
    MergeConflictCopies();
    std::vector<std::string> resealed;
    try {
      for (const std::string& path : VaultFiles()) {
        if (Reseal(path)) resealed.push_back(path);
      }
      SwitchDataIni();
    } catch (const Stop&) {
      RemoveNewFiles();
      throw;
    }
    // The password has changed: what follows puts the new files in place.
    PasswordChangeResult result{PasswordChangeStatus::kChanged, "", copies_left_};
    for (const std::string& path : resealed) Replace(path, result);
    ResealKeptCopies();
    return result;
  }

 private:
  std::vector<std::string> VaultFiles() const {
    return {paths_.modern_vault_file(user_), paths_.modern_backup_vault_file(user_)};
  }

  const VaultKey& old_key() const { return old_.credentials().key(); }

  // data.ini must still hold the key this session logged in with.
  void CheckSettings() const {
    const std::string path = paths_.settings_file(user_);
    std::optional<ModernSettings> settings;
    try {
      const IniFile ini = IniFile::Load(path);
      if (FormOf(ini) == UserForm::kClassic) StopWith(PasswordChangeStatus::kNotModern, "");
      settings = ReadModernSettings(ini);
    } catch (const fileio::FileError& e) {
      StopWith(PasswordChangeStatus::kUnreadable, Located(path, e.what()));
    } catch (const KeyDerivationError& e) {
      StopWith(PasswordChangeStatus::kUnreadable, Located(path, e.what()));
    }
    if (!settings) StopWith(PasswordChangeStatus::kUnreadable, Located(path, "dañado"));
    if (settings->salt != old_key().salt || settings->params != old_key().params) {
      StopWith(PasswordChangeStatus::kOutdated, "");
    }
    // The salt tells the old files from the new ones (resealed_copy.h).
    if (next_.vault.salt == old_key().salt) {
      StopWith(PasswordChangeStatus::kNotWritten, "la sal nueva es la de ahora");
    }
  }

  // A change cut short after its switch left a re-sealed copy under the key
  // data.ini has now: it takes the file's place first, since the copy written
  // next has its name. Any other copy is a leftover from a change cut short
  // before its switch, under a key nobody has.
  void FinishEarlierChange(const std::string& path) const {
    const std::string copy = ResealedCopyOf(path);
    const std::optional<SecretPages> copy_bytes = ReadIfPresent(copy);
    if (!copy_bytes) return;
    if (SealedWith(copy_bytes->bytes(), old_key())) {
      const std::optional<SecretPages> file_bytes = ReadIfPresent(path);
      if (!file_bytes || !SealedWith(file_bytes->bytes(), old_key())) {
        try {
          fileio::CopyFileAtomic(copy, path, kVaultMode, fileio::Permissions::kExactly);
        } catch (const fileio::FileError& e) {
          StopWith(PasswordChangeStatus::kNotWritten, Located(path, e.what()));
        }
      }
    }
    fileio::DeleteFile(copy);
  }

  // The conflict copies a sync tool left are under the old key: merged into
  // the vault (and stored) as a login would, while the old key still opens
  // them.
  void MergeConflictCopies() {
    if (ConflictCopiesIn(paths_.user_folder(user_)).empty()) return;
    VaultStore store(paths_, user_, ModernCredentials(old_key()));
    EntryList list;
    MergePrompts prompts;
    if (store.OpenVault(list, prompts) != OpenResult::kLoaded || store.list_from_failed_load()) {
      StopWith(PasswordChangeStatus::kUnreadable,
               prompts.failure.value_or(Located(store.vault_file(), "no se pudo leer")));
    }
    if (store.MergeConflictCopies(list, prompts) != SaveResult::kDone || prompts.failure) {
      StopWith(PasswordChangeStatus::kNotWritten,
               prompts.failure.value_or(Located(store.vault_file(), "no se pudo guardar")));
    }
    copies_left_ = std::move(prompts.left_alone);
  }

  // Seals the list in `path` under the new key beside it; false when there
  // is no such file.
  bool Reseal(const std::string& path) {
    std::optional<SecretPages> bytes = ReadIfPresent(path);
    if (!bytes) return false;
    const VersionId old_id = VersionIdOf(bytes->bytes());
    const EntryList list = Decode(path, *bytes, old_, PasswordChangeStatus::kUnreadable);
    WriteChecked(ResealedCopyOf(path), list, old_id);
    return true;
  }

  // Writes the sealed list, records it and the file it was made from (under
  // the new key, so that later merges find their common base), and reads it
  // back.
  void WriteChecked(const std::string& path, const EntryList& list, const VersionId& made_from) {
    SecretBytes sealed;
    try {
      sealed = new_.Encode(list);
    } catch (const std::length_error& e) {
      StopWith(PasswordChangeStatus::kNotWritten, Located(path, e.what()));
    }
    written_.push_back(path);
    try {
      fileio::WriteFileAtomic(path, sealed.data(), sealed.size(), kVaultMode,
                              fileio::Permissions::kExactly);
    } catch (const fileio::FileError& e) {
      StopWith(PasswordChangeStatus::kNotWritten, Located(path, e.what()));
    }
    Record(VersionIdOf({sealed.data(), sealed.size()}), made_from, list);
    sealed.clear();
    std::optional<SecretPages> back = ReadIfPresent(path);
    if (!back) StopWith(PasswordChangeStatus::kMismatch, Located(path, "desapareció"));
    if (!SameEntries(Decode(path, *back, new_, PasswordChangeStatus::kMismatch), list)) {
      StopWith(PasswordChangeStatus::kMismatch, Located(path, "no coincide con la lista"));
    }
  }

  // The file's own parents come along: a window still open under the old
  // key finds the list it loaded among them, and merges three-way.
  void Record(const VersionId& written, const VersionId& made_from, const EntryList& list) {
    try {
      const std::vector<EntryDigest> entries = records_.digester().Of(list);
      records_.Write(made_from, entries, old_records_.ParentsOf(made_from));
      recorded_.push_back(made_from);
      records_.Write(written, entries, {made_from});
      recorded_.push_back(written);
    } catch (const fileio::FileError&) {
      // A later merge is then two-way: nothing lost.
    }
  }

  // The one step that changes the password. Whatever else data.ini holds
  // stays.
  void SwitchDataIni() const {
    const std::string path = paths_.settings_file(user_);
    IniFile ini;
    try {
      ini = IniFile::Load(path);
    } catch (const fileio::FileError& e) {
      StopWith(PasswordChangeStatus::kUnreadable, Located(path, e.what()));
    }
    WriteModernSettings(ModernSettings{next_.vault.params, next_.vault.salt, next_.check}, ini);
    try {
      ini.Save(path);
    } catch (const fileio::FileError& e) {
      // The replacement may have happened before the failure (the folder's
      // sync): then the password has changed and the new files must stay.
      if (SaltInDataIni() != next_.vault.salt) {
        StopWith(PasswordChangeStatus::kNotWritten, Located(path, e.what()));
      }
    }
  }

  // nullopt when data.ini cannot be read as a modern one.
  std::optional<Salt> SaltInDataIni() const {
    try {
      const std::optional<ModernSettings> settings =
          ReadModernSettings(IniFile::Load(paths_.settings_file(user_)));
      if (settings) return settings->salt;
    } catch (const std::exception&) {
      // Unknown: taken as neither key.
    }
    return std::nullopt;
  }

  // Only while data.ini is known to hold the old key: otherwise the new
  // files may be the only ones its key opens.
  void RemoveNewFiles() const {
    if (SaltInDataIni() != old_key().salt) return;
    for (const std::string& path : written_) fileio::DeleteFile(path);
    for (const VersionId& id : recorded_) records_.Forget(id);
  }

  // Until this succeeds a load reads the copy in the file's place.
  static void Replace(const std::string& path, PasswordChangeResult& result) {
    const std::string copy = ResealedCopyOf(path);
    try {
      fileio::CopyFileAtomic(copy, path, kVaultMode, fileio::Permissions::kExactly);
    } catch (const fileio::FileError& e) {
      if (result.status == PasswordChangeStatus::kChanged) {
        result.status = PasswordChangeStatus::kChangedPending;
        result.detail = Located(path, e.what());
      }
      return;
    }
    fileio::DeleteFile(copy);
  }

  // The copies of the list kept before merges and before storing over an
  // unreadable vault are sealed anew under their own names; one the old key
  // does not open stays as it is.
  void ResealKeptCopies() const {
    const std::pair<std::string, const char*> kinds[] = {
        {paths_.backup_folder(user_), "vst.datx.antes-de-combinar-"},
        {paths_.user_folder(user_), "vst.datx.anterior"},
    };
    for (const auto& [folder, prefix] : kinds) {
      for (const std::string& name : fileio::NamesIn(folder)) {
        if (!name.starts_with(prefix)) continue;
        std::string path = folder;
        path.append("/").append(name);
        ResealInPlace(path);
      }
    }
  }

  void ResealInPlace(const std::string& path) const {
    try {
      std::optional<SecretPages> bytes = ReadIfPresent(path);
      if (!bytes) return;
      const EntryList list = Decode(path, *bytes, old_, PasswordChangeStatus::kUnreadable);
      const SecretBytes sealed = new_.Encode(list);
      fileio::WriteFileAtomic(path, sealed.data(), sealed.size(), kVaultMode,
                              fileio::Permissions::kExactly);
    } catch (const Stop&) {
      // Not under the old key: left as it is.
    } catch (const std::exception&) {
      // Left under the old password; the vault itself is changed.
    }
  }

  const Paths& paths_;
  const std::string& user_;
  VaultCodec old_;
  VaultCodec new_;
  const DerivedKeys& next_;
  VersionRecords records_;
  VersionRecords old_records_;
  std::vector<std::string> written_;
  std::vector<VersionId> recorded_;
  std::vector<std::string> copies_left_;
};

}  // namespace

DerivedKeys KeysForNewPassword(std::string_view new_password, const KdfParams& current) {
  return DeriveKeys(new_password, current, NewSalt());
}

PasswordChangeResult ChangeMasterPassword(const Paths& paths, const std::string& user,
                                          const Credentials& current, const DerivedKeys& new_keys) {
  if (!current.modern()) return PasswordChangeResult{PasswordChangeStatus::kNotModern, "", {}};
  try {
    return PasswordChange(paths, user, current.key(), new_keys).Run();
  } catch (const Stop& stop) {
    return stop.result;
  }
}

UpgradeResult ChangeClassicPassword(const Paths& paths, const std::string& user,
                                    const Secret& current_password, const DerivedKeys& new_keys) {
  return UpgradeUser(paths, user, current_password, new_keys);
}

std::string PasswordChangeMessage(const PasswordChangeResult& result) {
  constexpr const char* kUnchanged = "). La clave maestra no cambió.";
  switch (result.status) {
    case PasswordChangeStatus::kChanged:
      return "";
    case PasswordChangeStatus::kChangedPending:
      return "La clave maestra cambió, pero un archivo no se pudo reemplazar todavía (" +
             result.detail + "); se lee su copia nueva en su lugar hasta el próximo guardado.";
    case PasswordChangeStatus::kNotModern:
      return "Este usuario usa el cifrado clásico: la clave se cambia al pasarlo al "
             "cifrado moderno.";
    case PasswordChangeStatus::kOutdated:
      return "La clave maestra de este usuario cambió mientras tanto (en otra "
             "computadora). La clave maestra no cambió.";
    case PasswordChangeStatus::kUnreadable:
      return "No se pudo leer la base de datos (" + result.detail + kUnchanged;
    case PasswordChangeStatus::kNotWritten:
      return "No se pudo escribir el archivo nuevo (" + result.detail + kUnchanged;
    case PasswordChangeStatus::kMismatch:
      return "El archivo nuevo no se pudo leer de vuelta igual a la lista (" + result.detail +
             kUnchanged;
  }
  return "";
}

}  // namespace pivra
