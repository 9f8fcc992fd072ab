/*
 * Parses INI bytes into an ordered list of sections and their entries, and writes them back in
 * that order. Consecutive comment lines form a run whose text goes into the single comments_
 * buffer; a Section or Entry flagged as comment points into it by offset and length. Before the
 * first section only comment runs survive, as comment sections. Blank lines are dropped, and
 * Serialize writes LF line ends with one blank line between sections. Lookups are linear and ASCII
 * case-insensitive, and the first match wins.
 */
#include "accounts/ini_file.h"

#include <cerrno>

#include "common/file_io.h"
#include "common/text_lines.h"

namespace pivra {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= 32;
}

// Drops leading and trailing control characters and spaces (codes 0 to 32).
std::string_view Strip(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only A to Z fold; the bytes of UTF-8 letters compare exactly, so "Ñ" and "ñ" are different
// names.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// A line "[name]" starts a section.
bool IsSectionLine(std::string_view line) {
  // Checked on the stripped line, so the name is whatever lies between the brackets: "[ a ]" names
  // " a ", and "[]" gives a section that FindSection never finds.
  return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

// Takes off one pair only, and only when both ends hold the same quote: 'x' gives x, while "x' and
// a lone quote character stay whole.
std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && value.front() == value.back() &&
      (value.front() == '"' || value.front() == '\'')) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

IniFile IniFile::Parse(std::string_view bytes) {
  IniFile ini;
  if (bytes.starts_with(kBom)) {
    ini.bom_ = true;
    bytes.remove_prefix(kBom.size());
  }
  const char* const end = bytes.data() + bytes.size();
  ForEachLine(bytes, [&ini, end](std::string_view raw) {
    // Each raw line lies inside `bytes`, so end minus its start is what the file still holds from
    // that line on.
    ini.ParseLine(Strip(raw), static_cast<std::size_t>(end - raw.data()));
  });
  return ini;
}

// `bytes_left` counts the file from this line to its end.
void IniFile::ParseLine(std::string_view line, std::size_t bytes_left) {
  if (line.empty()) return;
  // Comment sections exist only before the first real section, so this is false exactly until a
  // "[name]" line has been seen.
  const bool in_section = !sections_.empty() && !sections_.back().comment;
  if (IsSectionLine(line)) {
    sections_.push_back({std::string(line.substr(1, line.size() - 2)), false, {}, {}});
  } else if (line.front() == ';') {
    AddComment(line, in_section, bytes_left);
  } else if (in_section) {
    sections_.back().entries.push_back(ParseEntry(line));
  }
  // Anything else before the first section is not part of the file's data.
}

// A comment line joins the run just before it, or starts one.
void IniFile::AddComment(std::string_view line, bool in_section, std::size_t bytes_left) {
  // The rest of the file bounds every comment still to come: the buffer
  // never has to move while it fills.
  if (comments_.empty()) comments_.reserve(bytes_left);
  // For example, ";a" followed by ";bc" starts a run {0, 2} that grows to {0, 6} over the text
  // ";a\n;bc". Blank lines between them never reach here and do not split the run; an entry
  // between them does.
  CommentRun* run = nullptr;
  if (in_section) {
    std::vector<Entry>& entries = sections_.back().entries;
    if (!entries.empty() && entries.back().comment) run = &entries.back().run;
  } else if (!sections_.empty() && sections_.back().comment) {
    run = &sections_.back().run;
  }
  if (run != nullptr) {
    comments_.append(1, '\n').append(line);
    run->size += 1 + line.size();
    return;
  }
  const CommentRun started{comments_.size(), line.size()};
  comments_.append(line);
  if (in_section) {
    // Inside a section the run becomes a nameless comment entry, so Serialize puts it back among
    // the entries where it stood.
    sections_.back().entries.push_back({{}, {}, true, started});
  } else {
    sections_.push_back({{}, true, started, {}});
  }
}

IniFile::Entry IniFile::ParseEntry(std::string_view line) {
  const std::size_t eq = line.find('=');
  // A line without "=" keeps its whole text as the value, and FindEntry never matches its empty
  // name. Otherwise the split is at the first "=", so "a=b=c" gives name a and value "b=c".
  if (eq == std::string_view::npos) return {{}, std::string(line), false, {}};
  return {
      std::string(Strip(line.substr(0, eq))), std::string(Strip(line.substr(eq + 1))), false, {}};
}

IniFile IniFile::Load(const std::string& path) {
  try {
    return Parse(fileio::ReadFile(path));
  } catch (const fileio::FileError& e) {
    if (e.code() == ENOENT) return IniFile();
    throw;
  }
}

std::size_t IniFile::FindSection(std::string_view name) const {
  if (name.empty() || name.front() == ';') return sections_.size();
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    if (!sections_[i].comment && SameName(sections_[i].name, name)) return i;
  }
  return sections_.size();
}

std::size_t IniFile::FindEntry(const Section& section, std::string_view key) {
  const std::vector<Entry>& entries = section.entries;
  if (key.empty()) return entries.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i].comment && SameName(entries[i].name, key)) return i;
  }
  return entries.size();
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
  const std::size_t s = FindSection(section);
  if (s == sections_.size()) return std::string(fallback);
  const Section& found = sections_[s];
  const std::size_t e = FindEntry(found, key);
  if (e == found.entries.size()) return std::string(fallback);
  return std::string(Unquote(found.entries[e].value));
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  if (section.empty() || key.empty()) return;
  const std::size_t s = FindSection(section);
  if (s == sections_.size()) sections_.push_back({std::string(section), false, {}, {}});
  Section& found = sections_[s];
  const std::size_t e = FindEntry(found, key);
  if (e == found.entries.size()) {
    found.entries.push_back({std::string(key), std::string(value), false, {}});
  } else {
    found.entries[e].value = std::string(value);
  }
}

std::string IniFile::Serialize() const {
  std::string out;
  // A BOM read from a file that held no sections is not written back, so such a file serializes to
  // zero bytes.
  if (bom_ && !sections_.empty()) out += kBom;
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    const Section& section = sections_[i];
    if (section.comment) {
      out += CommentText(section.run);
    } else {
      out += "[" + section.name + "]";
    }
    out += '\n';
    for (const Entry& entry : section.entries) {
      if (entry.comment) {
        out += CommentText(entry.run);
      } else {
        out += entry.name + "=" + entry.value;
      }
      out += '\n';
    }
    const bool last = i + 1 == sections_.size();
    // No blank line follows a comment block, which stays directly above what came after it, and
    // none ends the file.
    if (!last && !section.comment) out += '\n';
  }
  return out;
}

void IniFile::Save(const std::string& path) const {
  fileio::MakeDirectories(fileio::FolderOf(path));
  fileio::WriteFileAtomic(path, Serialize(), 0600);
}

}  // namespace pivra
