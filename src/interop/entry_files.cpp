/*
 * Reads and writes whole entry files. ReadEntries calls ReadWhole, which checks for a regular
 * file, enforces the size cap and keeps the bytes in wiped pages. If no format was given, FormatOf
 * picks one. Parse then hands the text to that format's parser. Any ImportError from a parser
 * becomes an EntryFileError with the path and line. DetectFileFormat reads only the first
 * kDetectionBytes and never loads the whole file. WriteEntries builds the full text in memory, and
 * WriteEntryFile then writes it atomically with mode 0600.
 */
#include "interop/entry_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "common/file_io.h"
#include "interop/bitwarden.h"
#include "interop/browser_csv.h"
#include "interop/entry_csv.h"
#include "interop/entry_json.h"
#include "interop/import_error.h"
#include "interop/keepass_csv.h"
#include "interop/keepass_xml.h"

namespace pivra::interop {
namespace {

[[noreturn]] void Fail(const std::string& path, int error) {
  // The message is the path, then the text fileio::FileError gives for this errno.
  throw EntryFileError(path + ": " + fileio::FileError(error, path).what());
}

[[noreturn]] void NotAFile(const std::string& path) {
  throw EntryFileError(path +
                       ": no es un archivo común (una carpeta, una tubería o un "
                       "dispositivo no se pueden importar)");
}

[[noreturn]] void TooLarge(const std::string& path) {
  // Shifting by 20 turns bytes into MiB: 256 << 20 bytes is shown as 256.
  throw EntryFileError(path + ": el archivo es demasiado grande para importarlo (más de " +
                       std::to_string(kMaxEntryFileSize >> 20) + " MiB)");
}

// Refuses what is not a plain file before opening it for reading: a FIFO
// would wait for a writer, a device could be endless.
void CheckIsRegularFile(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) Fail(path, errno);
  if (!S_ISREG(st.st_mode)) NotAFile(path);
}

SecretPages ReadWhole(const std::string& path) {
  CheckIsRegularFile(path);
  SecretPages content;  // the file holds every password in the clear
  try {
    // ReadFileInto asks the lambda for a buffer of n bytes. The cap is checked before the buffer
    // grows, so an oversized file throws without being allocated.
    std::size_t size = fileio::ReadFileInto(path, [&](std::size_t n) {
      if (n > kMaxEntryFileSize) TooLarge(path);
      content.resize(n);
      return content.data();
    });
    // Trims the buffer to the byte count ReadFileInto returns.
    content.resize(size);
  } catch (const fileio::FileError& e) {
    // The file may have been swapped for another kind since it was looked at.
    if (e.code() == EINVAL) NotAFile(path);
    throw EntryFileError(path + ": " + e.what());
  }
  return content;
}

ImportedEntries Parse(SecretPages& content, Format format, const std::string& today) {
  // The view only borrows content, which outlives the parser call. KeePass XML takes the raw bytes
  // instead.
  const std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
  switch (format) {
    case Format::kJsonLines:
      return ParseJsonLines(text, today);
    case Format::kKeePassXml:
      return ParseKeePassXml(content.bytes(), today);
    case Format::kKeePassXcCsv:
      return ParseKeePassXcCsv(text, today);
    case Format::kFirefoxCsv:
      return ParseFirefoxCsv(text, today);
    case Format::kChromeCsv:
      return ParseChromeCsv(text, today);
    case Format::kBitwardenCsv:
      return ParseBitwardenCsv(text, today);
    case Format::kBitwardenJson:
      return ParseBitwardenJson(text, today);
    case Format::kCsv:
      break;
  }
  throw ImportError(0, "este formato no se puede importar");
}

bool IsBlank(const SecretPages& content) {
  std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
  // A UTF-8 byte order mark alone, or followed only by blanks, still counts as empty.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

Format FormatOf(const SecretPages& content, const std::string& path) {
  const std::size_t head = std::min(content.size(), kDetectionBytes);
  // Detection sees only the first kDetectionBytes, or the whole content when it is shorter.
  if (std::optional<Format> found = DetectFormat(content.bytes().first(head))) return *found;
  // Nothing to import is no error, as it always was for JSON Lines.
  if (IsBlank(content)) return Format::kJsonLines;
  throw EntryFileError(path +
                       ": no se reconoce el formato del archivo (JSON Lines, KeePass XML, o un "
                       "CSV o JSON de KeePassXC, Firefox, Chrome o Bitwarden); indíquelo");
}

}  // namespace

std::optional<Format> DetectFileFormat(const std::string& path) {
  CheckIsRegularFile(path);
  // O_NONBLOCK keeps open from waiting if the path became a FIFO after the stat check.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) Fail(path, errno);
  SecretBytes head(kDetectionBytes);  // may hold a password: the first line of JSON Lines
  std::size_t done = 0;
  int error = 0;
  while (done < head.size()) {
    const ssize_t n = ::read(fd, head.data() + done, head.size() - done);
    // Reads until the head is full, the file ends or an error occurs. An interrupted read is
    // retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (error != 0) Fail(path, error);
  // A file shorter than the head is trimmed to what was read, so detection never sees unread zero
  // bytes.
  head.resize(done);
  return DetectFormat(head);
}

ImportedEntries ReadEntries(const std::string& path, std::optional<Format> format,
                            const std::string& today) {
  SecretPages content = ReadWhole(path);
  const Format chosen = format ? *format : FormatOf(content, path);
  try {
    return Parse(content, chosen, today);
  } catch (const ImportError& e) {
    const std::string where = e.line() > 0 ? ":" + std::to_string(e.line()) : std::string();
    throw EntryFileError(path + where + ": " + e.what());
  }
}

SecretBytes WriteEntries(const EntryList& list, Format format) {
  if (!CanWrite(format)) throw std::invalid_argument("este formato no se puede exportar");
  // KeePass XML is one document for the whole list. The other writable formats are built one entry
  // per line, with CSV starting with its header.
  if (format == Format::kKeePassXml) return KeePassXmlDocument(list);
  SecretBytes out;
  if (format == Format::kCsv) AppendCsvHeader(out);
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (format == Format::kCsv) {
      AppendEntryCsv(list.entry(i), out);
    } else {
      AppendEntryJsonLine(list.entry(i), out);
    }
  }
  return out;
}

void WriteEntryFile(const std::string& path, const EntryList& list, Format format, bool replace) {
  const SecretBytes text = WriteEntries(list, format);
  try {
    if (replace) {
      // Replacing sets mode 0600 exactly on the result. Otherwise the file is only created, and
      // the path is passed on for the error message.
      fileio::WriteFileAtomic(path, text.data(), text.size(), 0600, fileio::Permissions::kExactly);
    } else {
      fileio::CreateFileAtomic(path, text.data(), text.size(), 0600, path);
    }
  } catch (const fileio::FileError& e) {
    throw EntryFileError(path + ": " + e.what());
  }
}

}  // namespace pivra::interop
