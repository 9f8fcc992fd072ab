/*
 * Builds the password health report of a vault and prints it either as one JSON object per line or
 * as an aligned table for a terminal. RunAudit unlocks the user and loads the vault through
 * WithVaultAndCredentials, reads the review marks with the same credentials, and passes the marked
 * rows and today's local date to AuditEntries. Both formatters then skip every finding whose
 * marked flag is set. Entry texts go through Characters and Cell before reaching the terminal, and
 * through TextToJson before reaching JSON, so neither output carries raw bytes that are not UTF-8.
 */
#include "cli/audit_command.h"

#include <cmath>
#include <ctime>
#include <iostream>
#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "common/base64.h"
#include "common/grouped_count.h"
#include "common/utf8.h"
#include "passwords/review_marks.h"

namespace pivra::cli {
namespace {

// Column widths in characters, not bytes, since Cell counts code points.
constexpr std::size_t kServiceWidth = 24;
constexpr std::size_t kUserWidth = 20;

// Texts as export writes them: bytes that are not UTF-8 go as Base64.
nlohmann::ordered_json TextToJson(const std::string& text) {
  if (IsValidUtf8(text)) return text;
  return nlohmann::ordered_json{{"base64", Base64Encode(text)}};
}

// Keeps two decimals: 7.456 becomes 745.6, rounds to 746, and comes back as 7.46.
double Rounded(double value) {
  return std::round(value * 100.0) / 100.0;
}

// The code points of `text`, or one "?" per byte when it is not UTF-8.
std::vector<std::string> Characters(const std::string& text) {
  std::vector<std::string> out;
  const bool utf8 = IsValidUtf8(text);
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = 1;
    if (utf8) {
      const auto lead = static_cast<unsigned char>(text[i]);
      // Length of the code point from its lead byte, e.g. 0xC3 gives 2 and 0xE2 gives 3; this
      // relies on the text having passed IsValidUtf8.
      n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    }
    const auto first = static_cast<unsigned char>(text[i]);
    // Control characters (C0, DEL and C1) would move the cursor or change the
    // terminal.
    if (!utf8) {
      out.emplace_back("?");
    } else if (first < 0x20 || first == 0x7F ||
               (first == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0)) {
      out.emplace_back(" ");
    } else {
      out.push_back(text.substr(i, n));
    }
    i += n;
  }
  return out;
}

// `text` cut or padded to `width` characters, safe for a terminal.
std::string Cell(const std::string& text, std::size_t width) {
  std::vector<std::string> chars = Characters(text);
  if (chars.size() > width) {
    // Too long: keep width - 1 characters and end with an ellipsis, so a 30-character service in
    // the 24-wide column becomes 23 characters plus "…".
    chars.resize(width - 1);
    chars.emplace_back("…");
  }
  std::string out;
  for (const std::string& c : chars) out += c;
  // Pads with spaces to exactly `width` characters; after a cut, chars.size() already equals width
  // and nothing is added.
  out.append(width - chars.size(), ' ');
  return out;
}

std::string CountsLine(const AuditReport& report) {
  return "  vacías: " + GroupedCount(report.empty) + "   débiles: " + GroupedCount(report.weak) +
         "   repetidas: " + GroupedCount(report.reused) +
         "   antiguas: " + GroupedCount(report.old) +
         "   fecha ilegible: " + GroupedCount(report.unreadable_date) + "\n";
}

// Which rows share a password, group by group; the passwords stay unsaid.
std::string GroupsText(const AuditReport& report) {
  if (report.reused_groups.empty()) return "";
  std::string out = "\nContraseñas repetidas, por grupos de entradas (#):\n";
  for (std::size_t g = 0; g < report.reused_groups.size(); ++g) {
    const std::vector<std::size_t>& rows = report.reused_groups[g];
    // Groups are numbered from 1, as reused_group is in the JSON output, and the number of rows
    // comes before the list of row indices.
    out += "  grupo " + std::to_string(g + 1) + " (" + GroupedCount(rows.size()) + "):";
    for (std::size_t k = 0; k < rows.size(); ++k) {
      out += (k == 0 ? " " : ", ") + std::to_string(rows[k]);
    }
    out += "\n";
  }
  return out;
}

CivilDate Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return CivilDateOf(local);
}

}  // namespace

std::string AuditToJsonLines(const EntryList& list, const AuditReport& report) {
  std::string out;
  for (const AuditFinding& finding : report.findings) {
    if (finding.marked) continue;
    const TData& entry = list.entry(finding.index);
    nlohmann::ordered_json line = nlohmann::ordered_json::object();
    // The entry's position in the list, the same number the table prints under "#".
    line["index"] = finding.index;
    line["servicio"] = TextToJson(entry.servicio);
    line["usuario"] = TextToJson(entry.usuario);
    line["problems"] = ProblemKeys(finding);
    line["guesses_log10"] = Rounded(finding.guesses_log10);
    // Only reused findings carry this key; it is shifted by one to match the group numbers that
    // GroupsText prints.
    if (finding.reused()) line["reused_group"] = finding.reused_group + 1;
    out += line.dump() + "\n";
  }
  return out;
}

std::string AuditToTable(const EntryList& list, const AuditReport& report) {
  std::string out = "Entradas revisadas: " + GroupedCount(report.total) + "\n";
  if (report.marked != 0) {
    out += "Marcadas «No revisar» (ni se cuentan ni se muestran): " + GroupedCount(report.marked) +
           "\n";
  }
  // With no problems, the column header, rows and groups are left out; only the totals and this
  // sentence are printed.
  if (report.with_problems == 0) {
    return out +
           "Ningún problema: ninguna contraseña vacía, débil, repetida ni antigua, y "
           "ninguna fecha ilegible.\n";
  }
  out += "Con problemas: " + GroupedCount(report.with_problems) + "\n" + CountsLine(report);
  out += "\n  #  " + Cell("SERVICIO WEB", kServiceWidth) + "  " + Cell("USUARIO", kUserWidth) +
         "  PROBLEMAS\n";
  for (const AuditFinding& finding : report.findings) {
    if (finding.marked) continue;
    const TData& entry = list.entry(finding.index);
    std::string index = std::to_string(finding.index);
    // Right-aligns the index in three columns under "#": 7 becomes "  7"; longer indices are left
    // as they are.
    if (index.size() < 3) index.insert(0, 3 - index.size(), ' ');
    out += index + "  " + Cell(entry.servicio, kServiceWidth) + "  " +
           Cell(entry.usuario, kUserWidth) + "  " + ProblemWords(finding) + "\n";
  }
  return out + GroupsText(report);
}

int RunAudit(const Paths& paths, const CliArgs& args) {
  return WithVaultAndCredentials(
      paths, args, [&](const EntryList& list, const Credentials& credentials) {
        const ReviewMarks marks(paths.review_marks_file(args.user), credentials);
        const AuditReport report = AuditEntries(list, Today(), marks.MarkedRows(list));
        std::cout << (args.audit_jsonl ? AuditToJsonLines(list, report)
                                       : AuditToTable(list, report))
                  << std::flush;
        // A failed write leaves std::cout in a failed state; the exception reaches Guard, which
        // prints the message and returns status 2 instead of 0.
        if (!std::cout) throw std::runtime_error("no se pudo escribir el informe");
        return 0;
      });
}

}  // namespace pivra::cli
