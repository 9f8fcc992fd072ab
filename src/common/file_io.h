// The one place where the program touches files. Reads and writes are whole
// files; writes replace the target atomically, so a crash, a full disk or a
// refused write leaves either the old content or the new one, never a mix.
#pragma once

#include <sys/types.h>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pivra::fileio {

// A failed file operation. what() is the system's error text (strerror),
// the words shown to the user; path() and code() say where and why.
class FileError : public std::runtime_error {
 public:
  FileError(int code, std::string path);
  int code() const noexcept { return code_; }
  const std::string& path() const noexcept { return path_; }

 private:
  int code_;
  std::string path_;
};

// Test hook: lets tests make a chosen write fail part-way through. Called
// before each chunk of bytes is written; returning a non-zero errno makes that
// write fail with it. Null (the default) in the program.
using WriteFaultHook = int (*)(const std::string& target, std::size_t offset);
void SetWriteFaultHookForTesting(WriteFaultHook hook) noexcept;

// What tells one version of a file from another without reading it: the
// same file (device and inode) with the same size and times.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  long long modified_ns = 0;
  long long changed_ns = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// Whole content of a file. Throws FileError.
std::string ReadFile(const std::string& path);

// Reads a whole file into memory the caller provides, with no copy between:
// `buffer_for(n)` is called once with the file's size and returns n writable
// bytes. Returns how many bytes were read, fewer when the file shrank in the
// meantime. A file that grows while it is read is not cut short silently:
// that throws FileError(EAGAIN). When `identity` is given it receives the
// identity of the very file that was read. Throws FileError.
std::size_t ReadFileInto(const std::string& path,
                         const std::function<unsigned char*(std::size_t)>& buffer_for,
                         FileIdentity* identity = nullptr);

// The identity of the file at `path` now (links followed). Throws FileError.
FileIdentity IdentityOf(const std::string& path);

// The permission bits a replaced file ends with.
enum class Permissions {
  kKeepExisting,  // a new file gets the mode given, an existing one keeps its own
  kExactly,       // always the mode given, whatever the old file had
};

// Replaces (or creates) `path` with `data`: temporary file in the same folder,
// write, fsync, rename over the target, fsync the folder. The temporary file is
// removed on failure. When `path` is a symbolic link, the file it leads to is
// the one replaced (in its own folder), and the link stays. Throws FileError
// carrying `path`.
void WriteFileAtomic(const std::string& path, std::string_view data, mode_t mode = 0600,
                     Permissions rule = Permissions::kKeepExisting);
void WriteFileAtomic(const std::string& path, const void* data, std::size_t size,
                     mode_t mode = 0600, Permissions rule = Permissions::kKeepExisting);

// Creates `path` with `data` (mode `mode`), never replacing anything: when
// the name is taken, throws FileError(EEXIST) and writes nothing. The file
// appears whole or not at all. Its temporary file is named as a replacement
// of `sibling` (a file in the same folder) would name its own, so that the
// next replacement of `sibling` removes it when a crash left it behind.
// Throws FileError carrying `path`.
void CreateFileAtomic(const std::string& path, const void* data, std::size_t size, mode_t mode,
                      const std::string& sibling);

// Copies `from` over `to` with the same guarantees as WriteFileAtomic.
void CopyFileAtomic(const std::string& from, const std::string& to, mode_t mode = 0600,
                    Permissions rule = Permissions::kKeepExisting);

// Where a chain of symbolic links that starts at `path` ends: `path` itself
// when it is no link (or nothing at all), else the last name of the chain,
// which need not exist. Relative links are read from their link's folder.
// Throws FileError (ELOOP for a chain that does not end).
std::string ResolveLinks(const std::string& path);

// The text of `path` when it is a symbolic link; nullopt when it is not one
// (or nothing is there). Throws FileError when it cannot be read.
std::optional<std::string> LinkText(const std::string& path);
// Makes `path` a symbolic link whose text is `text`. Throws FileError
// (EEXIST when the name is taken).
void MakeLink(const std::string& text, const std::string& path);

// What is at a path, for "is the file there?". Only the system's "no such
// file" (ENOENT) means absent: a link that leads nowhere or round in a loop,
// or a name that cannot be examined (EACCES), is there but cannot be read.
enum class PathState { kAbsent, kPresent, kUnexaminable };
PathState Examine(const std::string& path) noexcept;

// True when something exists at `path` (links followed).
bool Exists(const std::string& path) noexcept;
// True when `path` is a folder (links followed).
bool IsDirectory(const std::string& path) noexcept;
// True when files can be made in the folder `path`: it is writable for this
// process and not on a read-only mount.
bool FolderWritable(const std::string& path) noexcept;
// Deletes a file; false when it could not be deleted (missing included).
bool DeleteFile(const std::string& path) noexcept;
// Creates one folder level. Throws FileError (EEXIST included).
void MakeDirectory(const std::string& path, mode_t mode = 0700);
// Creates every missing folder of `path` and returns those it created,
// outermost first. Throws FileError.
std::vector<std::string> MakeDirectories(const std::string& path, mode_t mode = 0700);
// The names in the folder `path` ("." and ".." left out), in no set order;
// empty when it cannot be listed.
std::vector<std::string> NamesIn(const std::string& folder);
// The folder part of `path`, up to and including its last "/" ("" when none).
std::string FolderOf(const std::string& path);

}  // namespace pivra::fileio
