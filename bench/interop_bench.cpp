// How long reading and writing 100,000 entries takes in each file format,
// and what splitting them against a list of 100,000 (the duplicate check of
// an import) adds. Each figure is the median of five runs. The files read are
// written here, row by row, as each program documents its export. The last
// line sums it up:
//   in_ms: jsonl=N keepass-xml=N ... out_ms: jsonl=N ... preview100k_ms=N
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "interop/entry_files.h"
#include "interop/import_preview.h"

namespace {

using pivra::interop::Format;

// Each generated file holds this many rows, and the list that writes and the preview use is filled
// from one of them, so the preview splits 100,000 against 100,000.
constexpr int kEntries = 100000;
// Passed as the day of reading to every read and to the preview, in the same day/month/year form
// as the creado dates of the JSON Lines rows.
constexpr const char* kToday = "14/12/2026";

// Runs `run` five times and returns the middle time after sorting, so one unusually slow or fast
// run does not move the figure: {9, 3, 5, 4, 12} sorts to {3, 4, 5, 9, 12}, and index 5 / 2 = 2
// gives 5.
double MedianMs(const std::function<void()>& run) {
  std::vector<double> times;
  for (int k = 0; k < 5; ++k) {
    const auto start = std::chrono::steady_clock::now();
    run();
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(times.begin(), times.end());
  // Integer division picks the third of five sorted times.
  return times[times.size() / 2];
}

std::string Site(int k) {
  // Only 5,000 distinct sites, so each repeats 20 times over 100,000 rows with a different user: k
  // = 5003 gives sitio3, as does k = 3.
  return "sitio" + std::to_string(k % 5000) + ".example.com";
}

// One file per readable format, with the same entries.
std::string FileFor(Format format) {
  std::string text;
  // Every password is "Clave," followed by k * 7919 and a double quote, so each format must escape
  // both: \" in JSON, &quot; in XML, a doubled quote inside quoted CSV fields. The largest, 99,999
  // * 7919 = 791,892,081, stays within int.
  switch (format) {
    case Format::kJsonLines:
      for (int k = 0; k < kEntries; ++k) {
        // The comment field carries an escaped line break and a two-byte UTF-8 character, so the
        // reader's unescaping and multibyte handling are both timed.
        text +=
            "{\"servicio\":\"" + Site(k) + "\",\"usuario\":\"ana" + std::to_string(k) +
            "\",\"password\":\"Clave," + std::to_string(k * 7919) +
            "\\\"x\",\"creado\":\"05/03/2024\",\"comentarios\":\"nota\\nde dos l\xc3\xadneas\"}\n";
      }
      return text;
    case Format::kKeePassXml:
      // All entries sit in one group named R, and the root and file tags are closed after the
      // loop.
      text = "<?xml version=\"1.0\"?>\n<KeePassFile><Root><Group><Name>R</Name>\n";
      for (int k = 0; k < kEntries; ++k) {
        text +=
            "<Entry><Times><CreationTime>2024-03-05T12:00:00Z</CreationTime></Times>"
            "<String><Key>Title</Key><Value>" +
            Site(k) +
            "</Value></String>"
            "<String><Key>UserName</Key><Value>ana" +
            std::to_string(k) +
            "</Value></String>"
            "<String><Key>Password</Key><Value>Clave," +
            std::to_string(k * 7919) +
            "&quot;x</Value></String><String><Key>Notes</Key><Value>nota</Value></String>"
            "</Entry>\n";
      }
      return text + "</Group></Root></KeePassFile>\n";
    case Format::kKeePassXcCsv:
      // The header and every field are quoted; the group column is a path, R/G.
      text = "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"Created\"\n";
      for (int k = 0; k < kEntries; ++k) {
        text += "\"R/G\",\"" + Site(k) + "\",\"ana" + std::to_string(k) + "\",\"Clave," +
                std::to_string(k * 7919) + "\"\"x\",\"https://" + Site(k) +
                "/\",\"nota\",\"2024-03-05T12:00:00Z\"\n";
      }
      return text;
    case Format::kFirefoxCsv:
      // The last three time columns hold the same number for every row, and guid is the row index
      // in braces.
      text =
          "\"url\",\"username\",\"password\",\"httpRealm\",\"formActionOrigin\",\"guid\","
          "\"timeCreated\",\"timeLastUsed\",\"timePasswordChanged\"\n";
      for (int k = 0; k < kEntries; ++k) {
        text += "\"https://" + Site(k) + "\",\"ana" + std::to_string(k) + "\",\"Clave," +
                std::to_string(k * 7919) + "\"\"x\",\"\",\"https://" + Site(k) + "\",\"{" +
                std::to_string(k) + "}\",\"1709636400000\",\"1709636400000\",\"1709636400000\"\n";
      }
      return text;
    case Format::kChromeCsv:
      // Fields here are unquoted except the password, which needs quotes because of its comma and
      // quote.
      text = "name,url,username,password,note\n";
      for (int k = 0; k < kEntries; ++k) {
        text += Site(k) + ",https://" + Site(k) + "/login,ana" + std::to_string(k) + ",\"Clave," +
                std::to_string(k * 7919) + "\"\"x\",nota\n";
      }
      return text;
    case Format::kBitwardenCsv:
      // The fields column is quoted, and login_totp is left empty by the trailing comma.
      text =
          "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,"
          "login_password,login_totp\n";
      for (int k = 0; k < kEntries; ++k) {
        text += "Trabajo,,login,Cuenta " + std::to_string(k) + ",nota,\"PIN: 1\",0,https://" +
                Site(k) + "/,ana" + std::to_string(k) + ",\"Clave," + std::to_string(k * 7919) +
                "\"\"x\",\n";
      }
      return text;
    case Format::kBitwardenJson:
      text =
          "{\"encrypted\": false, \"folders\": [{\"id\": \"f\", \"name\": \"Trabajo\"}], "
          "\"items\": [\n";
      for (int k = 0; k < kEntries; ++k) {
        // Every item after the first is preceded by ",\n", so the array has no trailing comma;
        // folderId "f" matches the one folder declared in the header.
        text += std::string(k == 0 ? "" : ",\n") + "{\"id\": \"" + std::to_string(k) +
                "\", \"type\": 1, \"folderId\": \"f\", \"name\": \"Cuenta " + std::to_string(k) +
                "\", \"notes\": \"nota\", \"login\": {\"uris\": [{\"uri\": \"https://" + Site(k) +
                "/\"}], \"username\": \"ana" + std::to_string(k) + "\", \"password\": \"Clave," +
                std::to_string(k * 7919) +
                "\\\"x\"}, \"creationDate\": \"2024-03-05T12:00:00.000Z\"}";
      }
      return text + "]}\n";
    case Format::kCsv:
      break;
  }
  return text;
}

}  // namespace

int main() {
  // The process id in the folder name keeps two runs at once from sharing files.
  const std::string folder = "/tmp/pivra-interop-bench-" + std::to_string(::getpid()) + "/";
  pivra::fileio::MakeDirectory(folder);
  std::string in_summary = "in_ms:", out_summary = "out_ms:";
  pivra::EntryList list;
  for (Format format : pivra::interop::AllFormats()) {
    if (!pivra::interop::CanRead(format)) continue;
    const std::string name(pivra::interop::FormatName(format));
    const std::string path = folder + name;
    const std::string text = FileFor(format);
    pivra::fileio::WriteFileAtomic(path, text);
    std::size_t count = 0;
    // `count` is set on each of the five runs, so the printed count is that of the last read.
    const double ms =
        MedianMs([&] { count = pivra::interop::ReadEntries(path, format, kToday).entries.size(); });
    std::printf("in  %-15s %6zu entries, %5.1f MiB: %7.1f ms\n", name.c_str(), count,
                text.size() / 1048576.0, ms);
    in_summary += " " + name + "=" + std::to_string(static_cast<int>(ms));
    // The JSON Lines file is read once more, outside the timing, to fill the list that the writes
    // and the preview below work on.
    if (format == Format::kJsonLines) {
      pivra::interop::ImportedEntries read = pivra::interop::ReadEntries(path, format, kToday);
      for (pivra::TData& e : read.entries) list.Append(std::move(e));
    }
    pivra::fileio::DeleteFile(path);
  }
  // Writes produce the text in memory only; `bytes` is its size and no file is made.
  for (Format format : pivra::interop::AllFormats()) {
    if (!pivra::interop::CanWrite(format)) continue;
    const std::string name(pivra::interop::FormatName(format));
    std::size_t bytes = 0;
    const double ms = MedianMs([&] { bytes = pivra::interop::WriteEntries(list, format).size(); });
    std::printf("out %-15s %6zu entries, %5.1f MiB: %7.1f ms\n", name.c_str(), list.size(),
                bytes / 1048576.0, ms);
    out_summary += " " + name + "=" + std::to_string(static_cast<int>(ms));
  }
  // Every entry of the file is already in the list: the worst case of the check.
  const std::string path = folder + "previa.jsonl";
  // The same JSON Lines text the list was filled from, so every row matches an entry and the check
  // cannot stop early.
  pivra::fileio::WriteFileAtomic(path, FileFor(Format::kJsonLines));
  std::size_t skipped = 0;
  const double preview_ms = MedianMs([&] {
    // With the list filled from this file, already_there is expected to equal kEntries.
    skipped = pivra::interop::PreviewImport(path, Format::kJsonLines, list, kToday).already_there;
  });
  std::printf("preview of %d entries against %zu: %zu already there, %.1f ms\n", kEntries,
              list.size(), skipped, preview_ms);
  pivra::fileio::DeleteFile(path);
  ::rmdir(folder.c_str());
  // The casts truncate each median to whole milliseconds in the summary.
  std::printf("%s %s preview100k_ms=%d\n", in_summary.c_str(), out_summary.c_str(),
              static_cast<int>(preview_ms));
  return 0;
}
