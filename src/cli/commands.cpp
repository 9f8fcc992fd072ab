#include "cli/commands.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

#include "accounts/account_store.h"
#include "cli/command_support.h"
#include "cli/terminal_text.h"
#include "common/date_text.h"
#include "common/file_io.h"
#include "interop/entry_files.h"
#include "interop/import_preview.h"
#include "vault/entry_merge.h"
#include "vault/vault_store.h"
#include "vault/vault_stream.h"

namespace pivra::cli {
namespace {

// Answers the vault's questions without a window: the backup is opened when
// asked for, nothing else is agreed to, and errors end the command.
class CliPrompts : public VaultPrompts {
 public:
  bool Ask(VaultQuestion question, const std::string&) override {
    switch (question) {
      case VaultQuestion::kOpenBackup:
        return true;
      case VaultQuestion::kUseBackup:
      case VaultQuestion::kSaveAfterFailedLoad:
      case VaultQuestion::kMergeConflictCopies:
        return false;
      case VaultQuestion::kStoreConflictCopy:
        // Nobody to ask: a vault changed on disk into what this password
        // cannot read is never stored over, nor beside.
        throw CommandError(
            "la bóveda cambió en el disco (otra computadora la guardó con otra clave) "
            "mientras se importaba; no se cambió nada.");
    }
    return false;
  }
  void Tell(VaultNotice notice, const std::string& path) override {
    switch (notice) {
      case VaultNotice::kVaultLeftAsIs:
        throw CommandError("no se pudo leer la bóveda al abrirla; no se guardó nada");
      case VaultNotice::kKeepCopyFailed:
        throw CommandError("no se pudo guardar una copia del archivo anterior en \"" + path +
                           "\"; no se guardó nada");
      case VaultNotice::kBackupNotRefreshed:
        // The entries are stored: a warning, not a failure (a retry would
        // store them twice).
        std::cerr << "pivra-cli: aviso: " << BackupNotRefreshedText(path) << "\n";
        return;
      case VaultNotice::kFolderSyncing:
        throw CommandError(
            "la carpeta del usuario se está sincronizando (data.ini y la bóveda no se "
            "corresponden todavía); no se cambió nada. Vuelva a intentarlo en un momento.");
      case VaultNotice::kFileNotMerged:
        throw CommandError(path +
                           ": no se pudo abrir como una bóveda de este usuario (con su "
                           "clave); no se combinó nada");
      case VaultNotice::kWrongPassword:
        throw CommandError(
            "la clave maestra del usuario cambió en otra computadora; no se cambió nada");
    }
  }
  void ReportError(const std::string& message) override { throw CommandError(message); }
  void ReportUnableToCreate(const std::string& path) override {
    throw CommandError("Unable to create file \"" + path + "\"");
  }
};

void LoadVault(VaultStore& store, bool backup, EntryList& list) {
  CliPrompts prompts;
  if (!backup) {
    // A load that ends early throws from the report; one that passed over an
    // unreadable file is refused here.
    if (store.OpenVault(list, prompts) != OpenResult::kLoaded || store.list_from_failed_load()) {
      throw CommandError("no se pudo leer la bóveda (" + store.vault_file() +
                         "); no se cambió nada");
    }
    return;
  }
  switch (store.OpenBackupVault(list, prompts)) {
    case BackupResult::kLoaded:
      return;
    case BackupResult::kNoBackup:
      // Not an empty backup: there is none to export.
      throw CommandError("no hay copia de respaldo (" + store.backup_vault_file() + ")");
    default:
      throw CommandError("no se pudo leer la copia de respaldo");
  }
}

// export --file: a vault file of the user's other than the two the program
// keeps, such as a conflict copy.
void LoadOtherVaultFile(const Paths& paths, const CliArgs& args, const Credentials& credentials,
                        EntryList& list) {
  const std::string& name = *args.vault_file;
  const std::string path =
      name.find('/') == std::string::npos ? paths.user_folder(args.user) + "/" + name : name;
  try {
    ReadVaultFile(path, credentials, list);
  } catch (const fileio::FileError& e) {
    throw CommandError(path + ": " + e.what());
  } catch (const VaultStreamError& e) {
    throw CommandError(path + ": " + e.what());
  }
}

// The export's destination: a new file of mode 0600 (an existing one is
// refused), or stdout. A file that was not finished is overwritten with zeros
// as far as the system lets us and removed: no partial copy of the passwords
// stays behind.
class ExportOutput {
 public:
  explicit ExportOutput(const std::optional<std::string>& path) : path_(path) {
    if (!path_) return;
    fd_ = ::open(path_->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ < 0) throw CommandError(*path_ + ": " + fileio::FileError(errno, "").what());
  }
  ~ExportOutput() {
    if (!path_ || finished_) return;
    WipeWritten();
    ::close(fd_);
    ::unlink(path_->c_str());
  }
  ExportOutput(const ExportOutput&) = delete;
  ExportOutput& operator=(const ExportOutput&) = delete;

  void Write(const SecretBytes& bytes) {
    while (written_ < bytes.size()) {
      ssize_t n = ::write(fd_, bytes.data() + written_, bytes.size() - written_);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw Failure("no se pudo escribir");
      written_ += static_cast<std::size_t>(n);
    }
  }

  void Finish() {
    if (!path_) return;
    if (::fsync(fd_) != 0) throw Failure("no se pudo escribir");
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw Failure("no se pudo escribir");
    finished_ = true;
  }

 private:
  CommandError Failure(const char* what) const {
    const std::string where = path_ ? *path_ + ": " : std::string();
    return CommandError(where + what + ": " + std::strerror(errno));
  }

  void WipeWritten() noexcept {
    if (fd_ < 0) return;
    static const char zeros[4096] = {};
    for (std::size_t done = 0; done < written_;) {
      const std::size_t chunk = std::min(sizeof zeros, written_ - done);
      ssize_t n = ::pwrite(fd_, zeros, chunk, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::fdatasync(fd_);
  }

  std::optional<std::string> path_;
  int fd_ = STDOUT_FILENO;
  std::size_t written_ = 0;
  bool finished_ = false;
};

interop::ImportedEntries ReadImportFile(const CliArgs& args) {
  try {
    return interop::ReadEntries(args.input_file, args.format, TodayText());
  } catch (const interop::EntryFileError& e) {
    throw CommandError(e.what());
  }
}

}  // namespace

int RunUsers(const Paths& paths) {
  return Guard([&] {
    // A name may hold anything a folder name can: shown escaped, one per line.
    for (const TLogin& row : ScanUsers(paths).rows) {
      std::cout << EscapeForTerminal(row.name) << "\n";
    }
    return kOk;
  });
}

int RunCheck(const Paths& paths, const CliArgs& args) {
  return Guard([&] { return Unlock(paths, args.user) ? kOk : WrongPassword(); });
}

int RunExport(const Paths& paths, const CliArgs& args) {
  return Guard([&] {
    std::optional<Credentials> credentials = Unlock(paths, args.user);
    if (!credentials) return WrongPassword();
    EntryList list;
    if (args.vault_file) {
      LoadOtherVaultFile(paths, args, *credentials, list);
    } else {
      VaultStore store(paths, args.user, std::move(*credentials));
      LoadVault(store, args.backup, list);
    }
    const SecretBytes text =
        interop::WriteEntries(list, args.format.value_or(interop::Format::kJsonLines));
    std::cerr << "pivra-cli: aviso: la salida contiene las contraseñas en claro.\n";
    ExportOutput output(args.output_file);
    output.Write(text);
    output.Finish();
    return kOk;
  });
}

int RunImport(const Paths& paths, const CliArgs& args) {
  return Guard([&] {
    interop::ImportedEntries imported = ReadImportFile(args);
    interop::EntryVector& entries = imported.entries;
    RequireUser(paths, args.user);
    // Taken before the user's settings are read, and held until the vault is
    // stored: no upgrade can change the user's form in between.
    const UserLock lock = LockUser(paths, args.user, "vuelva a importar");
    std::optional<Credentials> credentials = Unlock(paths, args.user);
    if (!credentials) return WrongPassword();
    VaultStore store(paths, args.user, std::move(*credentials));
    EntryList list;
    LoadVault(store, false, list);
    const std::size_t skipped = interop::DropEntriesAlreadyIn(entries, list, args.duplicates);
    if (!entries.empty()) {
      list.Reserve(list.size() + entries.size());
      for (TData& entry : entries) list.Append(std::move(entry));
      CliPrompts prompts;
      if (store.SaveVault(list, prompts) != SaveResult::kDone) {
        throw CommandError("no se pudo guardar la bóveda");
      }
    }
    std::cerr << "pivra-cli: " << entries.size() << " entradas importadas ("
              << interop::FormatName(imported.format) << ").\n";
    if (skipped > 0) {
      std::cerr << "pivra-cli: " << skipped
                << " entradas ya estaban en la bóveda y no se importaron otra vez (--duplicados "
                   "las importa igual).\n";
    }
    for (const std::string& sentence : interop::LeftBehindSentences(imported.counts)) {
      std::cerr << "pivra-cli: aviso: " << sentence << "\n";
    }
    for (const std::string& warning : imported.warnings) {
      std::cerr << "pivra-cli: aviso: " << warning << "\n";
    }
    return kOk;
  });
}

int RunMerge(const Paths& paths, const CliArgs& args) {
  return Guard([&] {
    RequireUser(paths, args.user);
    // Taken before the user's settings are read, and held until the merged
    // list is stored: nothing can change the user's form in between.
    const UserLock lock = LockUser(paths, args.user, "vuelva a combinar");
    std::optional<Credentials> credentials = Unlock(paths, args.user);
    if (!credentials) return WrongPassword();
    VaultStore store(paths, args.user, std::move(*credentials));
    EntryList list;
    LoadVault(store, false, list);
    CliPrompts prompts;
    MergeReport report;
    if (store.MergeFile(list, args.input_file, prompts, report) != SaveResult::kDone) {
      throw CommandError("no se pudo guardar la bóveda");
    }
    std::cerr << "pivra-cli: " << report.came_from_theirs << " entradas llegaron del archivo; "
              << report.removed_there << " se quitaron porque el archivo ya no las tenía.\n";
    for (const std::string& entry : report.two_versions) {
      std::cerr << "pivra-cli: en dos versiones: " << EscapeForTerminal(entry) << "\n";
    }
    return kOk;
  });
}

int WithVault(const Paths& paths, const CliArgs& args,
              const std::function<int(const EntryList&)>& use) {
  return WithVaultAndCredentials(
      paths, args, [&](const EntryList& list, const Credentials&) { return use(list); });
}

int WithVaultAndCredentials(const Paths& paths, const CliArgs& args,
                            const std::function<int(const EntryList&, const Credentials&)>& use) {
  return Guard([&] {
    std::optional<Credentials> credentials = Unlock(paths, args.user);
    if (!credentials) return WrongPassword();
    VaultStore store(paths, args.user, *credentials);
    EntryList list;
    LoadVault(store, args.backup, list);
    return use(list, *credentials);
  });
}

}  // namespace pivra::cli
