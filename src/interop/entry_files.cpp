#include "interop/entry_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <string_view>

#include "common/file_io.h"
#include "interop/entry_csv.h"
#include "interop/entry_json.h"
#include "interop/import_error.h"
#include "interop/keepass_csv.h"
#include "interop/keepass_xml.h"

namespace pivra::interop {
namespace {

// Refuses what is not a plain file before opening it: a FIFO would wait for
// a writer, a device could be endless.
void CheckIsReadableFile(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    throw EntryFileError(path + ": " + fileio::FileError(errno, "").what());
  }
  if (!S_ISREG(st.st_mode)) {
    throw EntryFileError(path +
                         ": no es un archivo común (una carpeta, una tubería o un "
                         "dispositivo no se pueden importar)");
  }
}

[[noreturn]] void TooLarge(const std::string& path) {
  throw EntryFileError(path + ": el archivo es demasiado grande para importarlo (más de " +
                       std::to_string(kMaxEntryFileSize >> 20) + " MiB)");
}

SecretPages ReadWhole(const std::string& path) {
  CheckIsReadableFile(path);
  SecretPages content;  // the file holds every password in the clear
  try {
    std::size_t size = fileio::ReadFileInto(path, [&](std::size_t n) {
      if (n > kMaxEntryFileSize) TooLarge(path);
      content.resize(n);
      return content.data();
    });
    content.resize(size);
  } catch (const fileio::FileError& e) {
    throw EntryFileError(path + ": " + e.what());
  }
  return content;
}

ImportedEntries Parse(SecretPages& content, Format format, const std::string& today) {
  const std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
  switch (format) {
    case Format::kJsonLines:
      return ParseJsonLines(text, today);
    case Format::kKeePassXml:
      return ParseKeePassXml(content.bytes(), today);
    case Format::kKeePassXcCsv:
      return ParseKeePassXcCsv(text, today);
    case Format::kCsv:
      break;
  }
  throw ImportError(0, "este formato no se puede importar");
}

void Append(SecretBytes& out, std::string& piece) {
  out.insert(out.end(), piece.begin(), piece.end());
  WipeString(piece);
}

}  // namespace

ImportedEntries ReadEntries(const std::string& path, Format format, const std::string& today) {
  SecretPages content = ReadWhole(path);
  try {
    return Parse(content, format, today);
  } catch (const ImportError& e) {
    const std::string where = e.line() > 0 ? ":" + std::to_string(e.line()) : std::string();
    throw EntryFileError(path + where + ": " + e.what());
  }
}

std::optional<Format> DetectFormat(std::span<const unsigned char> head) {
  std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return std::nullopt;
  text.remove_prefix(start);
  if (text.starts_with("{")) return Format::kJsonLines;
  if (text.starts_with("<")) {
    if (text.find("<KeePassFile") != std::string_view::npos) return Format::kKeePassXml;
    return std::nullopt;
  }
  const std::string_view first_line = text.substr(0, text.find('\n'));
  if (first_line.find("\"Group\"") != std::string_view::npos &&
      first_line.find("\"Title\"") != std::string_view::npos &&
      first_line.find("\"Password\"") != std::string_view::npos) {
    return Format::kKeePassXcCsv;
  }
  return std::nullopt;
}

SecretBytes WriteEntries(const EntryList& list, Format format) {
  SecretBytes out;
  if (format == Format::kKeePassXml) {
    std::string document = KeePassXmlDocument(list);
    Append(out, document);
    return out;
  }
  const bool csv = format == Format::kCsv;
  std::string piece = csv ? CsvHeader() : std::string();
  Append(out, piece);
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (csv) {
      piece = EntryToCsv(list.entry(i));
    } else {
      nlohmann::ordered_json row = EntryToJson(list.entry(i));
      piece = row.dump() + "\n";
      WipeJsonTexts(row);
    }
    Append(out, piece);
  }
  return out;
}

}  // namespace pivra::interop
