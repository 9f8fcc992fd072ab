#include "common/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>

namespace pivra::fileio {
namespace {

WriteFaultHook g_write_fault_hook = nullptr;

[[noreturn]] void Fail(int code, const std::string& path) {
  throw FileError(code, path);
}

// Closes a descriptor when it leaves scope, unless released.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now and reports the error close() gave, if any.
  int Close() {
    int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

int WriteAll(int fd, const std::string& target, const char* p, std::size_t n) {
  constexpr std::size_t kChunk = 1 << 16;
  std::size_t done = 0;
  while (done < n) {
    if (g_write_fault_hook != nullptr) {
      if (int err = g_write_fault_hook(target, done); err != 0) return err;
    }
    std::size_t len = std::min(kChunk, n - done);
    ssize_t w = ::write(fd, p + done, len);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(w);
  }
  return 0;
}

void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // the rename already happened; nothing better to do
  ::fsync(fd);
  ::close(fd);
}

// Permission bits for the replacement: the target's own when it exists and
// the rule keeps them.
mode_t ModeFor(const std::string& path, mode_t mode, Permissions rule) {
  if (rule == Permissions::kExactly) return mode;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
  return mode;
}

// The text of a symbolic link. Throws FileError carrying `reported`.
std::string ReadLink(const std::string& link, const std::string& reported) {
  std::string text(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(link.c_str(), text.data(), text.size());
    if (n < 0) Fail(errno, reported);
    if (static_cast<std::size_t>(n) < text.size()) {
      text.resize(static_cast<std::size_t>(n));
      return text;
    }
    text.resize(text.size() * 2);  // it may have been cut short
  }
}

FileIdentity IdentityFrom(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
          st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec};
}

// Opens a regular file for reading and gives its size. Anything else is
// refused before a read can block: a FIFO put where a data file belongs would
// otherwise hang the program waiting for a writer.
int OpenRegularFile(const std::string& path, std::size_t& size, FileIdentity* identity) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) Fail(errno, path);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) Fail(errno, path);
  if (identity != nullptr) *identity = IdentityFrom(st);
  if (S_ISDIR(st.st_mode)) Fail(EISDIR, path);
  if (!S_ISREG(st.st_mode)) Fail(EINVAL, path);
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) Fail(errno, path);
  size = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
  return fd.Release();
}

// The hidden name a replacement is written under: ".<name>.tmp-XXXXXX".
std::string TempPrefix(const std::string& path) {
  const std::string folder = FolderOf(path);
  return "." + path.substr(folder.size()) + ".tmp-";
}

// Temporary files that a store cut short by a crash or a kill left beside the
// target. Each is a whole copy of an earlier content (for a vault, encrypted
// entries), so they are removed before the next replacement.
void RemoveLeftoverTemps(const std::string& path) {
  const std::string folder = FolderOf(path);
  const std::string prefix = TempPrefix(path);
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) {
      ::unlinkat(::dirfd(dir), name.c_str(), 0);
    }
  }
  ::closedir(dir);
}

}  // namespace

FileError::FileError(int code, std::string path)
    : std::runtime_error(std::strerror(code)), code_(code), path_(std::move(path)) {}

void SetWriteFaultHookForTesting(WriteFaultHook hook) noexcept {
  g_write_fault_hook = hook;
}

std::string ReadFile(const std::string& path) {
  std::string out;
  ReadFileInto(path, [&out](std::size_t size) {
    out.resize(size);
    return reinterpret_cast<unsigned char*>(out.data());
  });
  return out;
}

std::size_t ReadFileInto(const std::string& path,
                         const std::function<unsigned char*(std::size_t)>& buffer_for,
                         FileIdentity* identity) {
  std::size_t size = 0;
  Fd fd(OpenRegularFile(path, size, identity));
  unsigned char* out = buffer_for(size);
  std::size_t done = 0;
  while (done < size) {
    const std::size_t len = std::min<std::size_t>(size - done, 1 << 30);
    ssize_t r = ::read(fd.get(), out + done, len);
    if (r < 0) {
      if (errno == EINTR) continue;
      Fail(errno, path);
    }
    if (r == 0) return done;  // shrank since fstat
    done += static_cast<std::size_t>(r);
  }
  // One byte more tells a file that grew meanwhile from one read whole.
  unsigned char probe;
  for (;;) {
    ssize_t r = ::read(fd.get(), &probe, 1);
    if (r == 0) return done;
    if (r > 0) Fail(EAGAIN, path);
    if (errno != EINTR) Fail(errno, path);
  }
}

namespace {

// Replaces `path` with what `fill(fd)` writes into a fresh temporary file
// beside it (fill returns 0, or the errno that ended it).
void ReplaceFileAtomic(const std::string& path, mode_t mode, Permissions rule,
                       const std::function<int(int fd)>& fill) {
  // A link is kept and what it leads to is replaced, in that file's folder:
  // renaming over the link itself would leave its target with stale data.
  const std::string target = ResolveLinks(path);
  const std::string folder = FolderOf(target);
  RemoveLeftoverTemps(target);
  // A fixed-shape name beside the target: hidden, and recognisably ours.
  std::string tmp = folder + TempPrefix(target) + "XXXXXX";
  Fd fd(::mkostemp(tmp.data(), O_CLOEXEC));
  if (fd.get() < 0) Fail(errno, path);
  auto fail = [&](int err) {
    ::unlink(tmp.c_str());
    Fail(err, path);
  };
  if (::fchmod(fd.get(), ModeFor(target, mode, rule)) != 0) fail(errno);
  int err = 0;
  try {
    err = fill(fd.get());
  } catch (...) {
    ::unlink(tmp.c_str());
    throw;
  }
  if (err != 0) fail(err);
  if (::fsync(fd.get()) != 0) fail(errno);
  if (int closed = fd.Close(); closed != 0) fail(closed);
  if (::rename(tmp.c_str(), target.c_str()) != 0) fail(errno);
  SyncFolder(folder);
}

}  // namespace

void WriteFileAtomic(const std::string& path, std::string_view data, mode_t mode,
                     Permissions rule) {
  WriteFileAtomic(path, data.data(), data.size(), mode, rule);
}

void WriteFileAtomic(const std::string& path, const void* data, std::size_t size, mode_t mode,
                     Permissions rule) {
  ReplaceFileAtomic(path, mode, rule, [&](int fd) {
    return WriteAll(fd, path, static_cast<const char*>(data), size);
  });
}

FileIdentity IdentityOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) Fail(errno, path);
  return IdentityFrom(st);
}

void CreateFileAtomic(const std::string& path, const void* data, std::size_t size, mode_t mode,
                      const std::string& sibling) {
  const std::string folder = FolderOf(path);
  RemoveLeftoverTemps(sibling);
  std::string tmp = FolderOf(sibling) + TempPrefix(sibling) + "XXXXXX";
  Fd fd(::mkostemp(tmp.data(), O_CLOEXEC));
  if (fd.get() < 0) Fail(errno, path);
  auto fail = [&](int err) {
    ::unlink(tmp.c_str());
    Fail(err, path);
  };
  if (::fchmod(fd.get(), mode) != 0) fail(errno);
  if (int err = WriteAll(fd.get(), path, static_cast<const char*>(data), size); err != 0) fail(err);
  if (::fsync(fd.get()) != 0) fail(errno);
  if (int err = fd.Close(); err != 0) fail(err);
  // The name is taken only if it is still free, in one step.
  if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) fail(errno);
    // A file system without that rename: a second name for the file, which
    // fails just the same on a taken name.
    if (::link(tmp.c_str(), path.c_str()) != 0) fail(errno);
    ::unlink(tmp.c_str());
  }
  SyncFolder(folder);
}

void CopyFileAtomic(const std::string& from, const std::string& to, mode_t mode, Permissions rule) {
  std::size_t size = 0;
  Fd source(OpenRegularFile(from, size, nullptr));
  // Streamed in pieces: a copy never needs memory for the whole file.
  ReplaceFileAtomic(to, mode, rule, [&](int fd) {
    std::array<char, 1 << 16> chunk;
    for (;;) {
      const ssize_t got = ::read(source.get(), chunk.data(), chunk.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return errno;
      if (got == 0) return 0;
      if (int err = WriteAll(fd, to, chunk.data(), static_cast<std::size_t>(got)); err != 0) {
        return err;
      }
    }
  });
}

std::string ResolveLinks(const std::string& path) {
  // The system's own limit on links followed in one lookup.
  constexpr int kMaxLinks = 40;
  std::string current = path;
  for (int followed = 0; followed <= kMaxLinks; ++followed) {
    struct stat st;
    if (::lstat(current.c_str(), &st) != 0) {
      if (errno == ENOENT) return current;  // a new file, or a link to one
      Fail(errno, path);
    }
    if (!S_ISLNK(st.st_mode)) return current;
    const std::string text = ReadLink(current, path);
    if (text.empty()) Fail(ENOENT, path);
    if (text.front() == '/') {
      current = text;
    } else {
      current = FolderOf(current).append(text);
    }
  }
  Fail(ELOOP, path);
}

std::optional<std::string> LinkText(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::nullopt;
    Fail(errno, path);
  }
  if (!S_ISLNK(st.st_mode)) return std::nullopt;
  return ReadLink(path, path);
}

void MakeLink(const std::string& text, const std::string& path) {
  if (::symlink(text.c_str(), path.c_str()) != 0) Fail(errno, path);
}

PathState Examine(const std::string& path) noexcept {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    return errno == ENOENT ? PathState::kAbsent : PathState::kUnexaminable;
  }
  if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0) return PathState::kUnexaminable;
  return PathState::kPresent;
}

bool FolderWritable(const std::string& path) noexcept {
  struct statvfs mount;
  if (::statvfs(path.c_str(), &mount) == 0 && (mount.f_flag & ST_RDONLY) != 0) return false;
  return ::access(path.c_str(), W_OK) == 0;
}

bool Exists(const std::string& path) noexcept {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) noexcept {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFile(const std::string& path) noexcept {
  return ::unlink(path.c_str()) == 0;
}

void MakeDirectory(const std::string& path, mode_t mode) {
  if (::mkdir(path.c_str(), mode) != 0) Fail(errno, path);
}

std::vector<std::string> MakeDirectories(const std::string& path, mode_t mode) {
  std::vector<std::string> made;
  if (path.empty() || IsDirectory(path)) return made;
  for (std::size_t pos = path.find('/', 1);; pos = path.find('/', pos + 1)) {
    std::string prefix = path.substr(0, pos);
    if (!prefix.empty()) {
      if (::mkdir(prefix.c_str(), mode) == 0) {
        made.push_back(std::move(prefix));
      } else if (errno != EEXIST) {
        Fail(errno, prefix);
      }
    }
    if (pos == std::string::npos) break;
  }
  if (!IsDirectory(path)) Fail(ENOTDIR, path);
  return made;
}

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace pivra::fileio
