// The INI dialect of data.ini, read and written as a whole file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pivra {

class IniFile {
 public:
  // Parses the bytes of a file.
  static IniFile Parse(std::string_view bytes);
  // Reads `path`; a missing file is an empty INI. Any other read failure
  // throws fileio::FileError.
  static IniFile Load(const std::string& path);

  // The value of `key` in `section` (ASCII case-insensitive, first match
  // wins), with one pair of surrounding quotes removed; `fallback` if absent.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view fallback) const;
  // Sets a value, appending the key or section when new. Empty names are ignored.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);

  // The whole file as it is written: BOM if read with one, LF line ends.
  std::string Serialize() const;
  // Writes Serialize() to `path` atomically, creating missing folders first.
  // Throws fileio::FileError.
  void Save(const std::string& path) const;

 private:
  // A run of comment lines: where its text lies in comments_.
  struct CommentRun {
    std::size_t begin = 0;
    std::size_t size = 0;
  };
  struct Entry {
    std::string name;  // empty for a line without "="
    std::string value;
    bool comment = false;
    CommentRun run;  // a comment entry's lines
  };
  struct Section {
    std::string name;
    bool comment = false;  // comment lines before any section
    CommentRun run;
    std::vector<Entry> entries;
  };
  void ParseLine(std::string_view line, std::size_t bytes_left);
  void AddComment(std::string_view line, bool in_section, std::size_t bytes_left);
  std::string_view CommentText(const CommentRun& run) const {
    return std::string_view(comments_).substr(run.begin, run.size);
  }
  static Entry ParseEntry(std::string_view line);
  // Index of the first section matching `name`, sections_.size() when none.
  std::size_t FindSection(std::string_view name) const;
  // Index of the first entry named `key`, section.entries.size() when none.
  static std::size_t FindEntry(const Section& section, std::string_view key);

  bool bom_ = false;
  std::vector<Section> sections_;
  // The text of every comment run, each run's lines joined by LF, in one
  // buffer: a file of millions of short comment lines then costs about its
  // own size, where a record per line cost some seventy times it.
  std::string comments_;
};

}  // namespace pivra
