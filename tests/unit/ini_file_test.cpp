/*
 * Tests IniFile's dialect through Parse and Serialize, then its lookups, then WriteString's
 * placement, and last Load and Save against a real temporary directory. Parsing normalizes the
 * lines: it trims blanks, unifies line endings, strips control codes, keeps comments and puts one
 * blank line before every section after the first. ReadString matches section and key names
 * regardless of ASCII case, searches only the first matching section, takes the first matching
 * key, and strips one pair of matching quotes. Load and Save report system failures as
 * fileio::FileError carrying errno.
 */
#include "accounts/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/file_io.h"
#include "support/temp_dir.h"

namespace pivra {
namespace {

using namespace std::string_view_literals;
using test::ReadTestFile;
using test::TempDir;
using test::WriteTestFile;

// The label, the bytes parsed, and the exact text expected from Serialize.
struct RewriteCase {
  const char* what;
  std::string_view input;
  std::string_view written;
};

TEST(IniFile, ReadsAndWritesBackTheDialect) {
  // The control-code input uses an sv literal, so its NUL byte stays in the string. A byte-order
  // mark is kept only when content follows it, lines before the first section are dropped unless
  // they are comments, and a line without "=" becomes an entry with an empty key.
  const RewriteCase cases[] = {
      {"empty", "", ""},
      {"new user file", "[settings]\ntux=abc\n", "[settings]\ntux=abc\n"},
      {"no final line feed", "[settings]\ntux=abc", "[settings]\ntux=abc\n"},
      {"byte-order mark kept", "\xEF\xBB\xBF[a]\nk=v\n", "\xEF\xBB\xBF[a]\nk=v\n"},
      {"mark before a blank line", "\xEF\xBB\xBF\n\n[a]\n", "\xEF\xBB\xBF[a]\n"},
      {"mark alone", "\xEF\xBB\xBF", ""},
      {"blanks, CR LF and empty lines", "  [a]  \r\n\r\n   k  =  v  \r\n\t\n[b]\r\nx=y",
       "[a]\nk=v\n\n[b]\nx=y\n"},
      {"lone CR ends a line", "[a]\rk=v\r", "[a]\nk=v\n"},
      {"control codes stripped, UTF-8 kept", "\x01[a]\x1f\nk=\xc3\xb1 \x00\n"sv,
       "[a]\nk=\xc3\xb1\n"},
      {"comments before and inside sections", "; top\n;second\n[a]\n; inside\nk=v\n[b]\n",
       "; top\n;second\n[a]\n; inside\nk=v\n\n[b]\n"},
      {"runs of comments between entries", "\r\n;1\r\n\r\n ;2\n[a]\n;3\n;4\nk=v\n;5\nj=w\n;6\n;7",
       ";1\n;2\n[a]\n;3\n;4\nk=v\n;5\nj=w\n;6\n;7\n"},
      {"other lines before the first section dropped", "junk\nk=v\n[a]\nk=v", "[a]\nk=v\n"},
      {"line without =", "[a]\njust words\n", "[a]\n=just words\n"},
      {"split at the first =", "[a]\nk = v=w\n", "[a]\nk=v=w\n"},
      {"empty section name", "[]\nk=v\n", "[]\nk=v\n"},
      {"section name kept as written", "[ Mixed Case ]\n", "[ Mixed Case ]\n"},
      {"quotes kept in the file", "[a]\nk=\"v\"\n", "[a]\nk=\"v\"\n"},
      {"half a bracket is an entry", "[a]\n[b\n", "[a]\n=[b\n"},
  };
  for (const RewriteCase& c : cases) {
    EXPECT_EQ(IniFile::Parse(std::string(c.input)).Serialize(), c.written) << c.what;
  }
}

// The [;hidden], [] and second [settings] sections all hold keys that lookups must not reach.
constexpr std::string_view kLookupFile =
    "[Settings]\n"
    "TUX = \"quoted\"\n"
    "single='x'\n"
    "mixed=\"x'\n"
    "lone=\"\n"
    "inner=\"a\"b\"\n"
    "empty=\n"
    "dup=first\n"
    "dup=second\n"
    "; note=comment\n"
    "[settings]\n"
    "other=from the second section\n"
    "[;hidden]\n"
    "k=v\n"
    "[]\n"
    "k=w\n"
    "[\xC3\x91]\n"
    "k=enye\n";

TEST(IniFile, LooksUpCaseInsensitivelyFirstMatchWinsAndUnquotes) {
  const IniFile ini = IniFile::Parse(kLookupFile);
  struct Lookup {
    std::string_view section, key, expected;
  } lookups[] = {
      {"settings", "tux", "quoted"},    {"SETTINGS", "Tux", "quoted"},
      {"settings", "single", "x"},      {"settings", "mixed", "\"x'"},
      {"settings", "lone", "\""},       {"settings", "inner", "a\"b"},
      {"settings", "empty", ""},        {"settings", "dup", "first"},
      {"settings", "other", "<none>"},  // only the first [settings] is searched
      {"settings", "; note", "<none>"}, {"settings", "", "<none>"},
      {";hidden", "k", "<none>"},       {"", "k", "<none>"},
      {"\xC3\x91", "k", "enye"},        {"\xC3\xB1", "k", "<none>"},  // only ASCII letters fold
      {"nosuch", "k", "<none>"},
  };
  for (const Lookup& l : lookups) {
    EXPECT_EQ(ini.ReadString(l.section, l.key, "<none>"), l.expected)
        << "[" << l.section << "] " << l.key;
  }
}

// An existing key is changed in place, keeping its spelling. A new key goes after the last line of
// its section, comments included, and a new section goes at the end, after a blank line only when
// another section comes before it.
TEST(IniFile, WritingKeepsPlacesAndAppendsWhatIsNew) {
  const RewriteCase cases[] = {
      {"existing entry keeps place and spelling", "[Settings]\nA=1\nTUX=old\nB=2\n",
       "[Settings]\nA=1\nTUX=new\nB=2\n"},
      {"first of two duplicates", "[settings]\ntux=1\ntux=2\n", "[settings]\ntux=new\ntux=2\n"},
      {"new key at the end of its section", "[settings]\nk=v\n[b]\n",
       "[settings]\nk=v\ntux=new\n\n[b]\n"},
      {"new section at the end", "; c\n[a]\nk=v\n", "; c\n[a]\nk=v\n\n[settings]\ntux=new\n"},
      {"only a comment before", "; only\n", "; only\n[settings]\ntux=new\n"},
      {"after a run of comments", "[settings]\n;1\n;2\n", "[settings]\n;1\n;2\ntux=new\n"},
      {"keys among comments", "[settings]\n;1\ntux=old\n;2\n", "[settings]\n;1\ntux=new\n;2\n"},
      {"empty file", "", "[settings]\ntux=new\n"},
      {"byte-order mark kept", "\xEF\xBB\xBF[settings]\ntux=old\n",
       "\xEF\xBB\xBF[settings]\ntux=new\n"},
  };
  for (const RewriteCase& c : cases) {
    IniFile ini = IniFile::Parse(std::string(c.input));
    ini.WriteString("settings", "tux", "new");
    EXPECT_EQ(ini.Serialize(), c.written) << c.what;
  }
}

// An empty section or key name turns the write into no operation rather than an entry that lookups
// could never find.
TEST(IniFile, WritingWithAnEmptyNameChangesNothing) {
  IniFile ini = IniFile::Parse("[a]\nk=v\n");
  ini.WriteString("", "k", "x");
  ini.WriteString("a", "", "x");
  EXPECT_EQ(ini.Serialize(), "[a]\nk=v\n");
}

TEST(IniFile, LoadingAMissingFileGivesAnEmptyIni) {
  TempDir dir;
  EXPECT_EQ(IniFile::Load(dir.path() + "nothing.ini").Serialize(), "");
}

// The message is exactly strerror of the code, for example EISDIR for a folder and ENOTDIR when a
// plain file stands in the path.
TEST(IniFile, LoadingAFileThatCannotBeReadThrowsTheSystemError) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir.path() + "folder.ini").c_str(), 0700), 0);
  WriteTestFile(dir.path() + "plain", "x");
  const std::pair<std::string, int> cases[] = {
      {dir.path() + "folder.ini", EISDIR},
      {dir.path() + "plain/data.ini", ENOTDIR},
  };
  for (const auto& [path, code] : cases) {
    try {
      IniFile::Load(path);
      ADD_FAILURE() << path << " should not load";
    } catch (const fileio::FileError& e) {
      EXPECT_EQ(e.code(), code);
      EXPECT_STREQ(e.what(), std::strerror(code));
    }
  }
}

TEST(IniFile, SavingCreatesMissingFoldersAndAPrivateFile) {
  TempDir dir;
  const std::string path = dir.path() + "a/b/data.ini";
  // Loading the missing file gives an empty IniFile, which the save then writes, creating a/b on
  // the way.
  IniFile ini = IniFile::Load(path);
  ini.WriteString("settings", "tux", "v");
  ini.Save(path);
  EXPECT_EQ(ReadTestFile(path), "[settings]\ntux=v\n");
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  IniFile again = IniFile::Load(path);
  again.WriteString("settings", "tux", "w");
  again.Save(path);
  EXPECT_EQ(ReadTestFile(path), "[settings]\ntux=w\n");
  // Counting the entries in the folder catches a temporary file left over by the second save.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path() + "a/b")) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1) << "no temporary file may stay behind";
}

TEST(IniFile, SavingUnderAPlainFileFailsWithTheSystemError) {
  TempDir dir;
  WriteTestFile(dir.path() + "plain", "x");
  IniFile ini;
  ini.WriteString("settings", "tux", "v");
  try {
    ini.Save(dir.path() + "plain/sub/data.ini");
    ADD_FAILURE() << "the save should have failed";
  } catch (const fileio::FileError& e) {
    EXPECT_STREQ(e.what(), std::strerror(ENOTDIR));
  }
  // A failed save leaves the file in its way untouched.
  EXPECT_EQ(ReadTestFile(dir.path() + "plain"), "x");
}

}  // namespace
}  // namespace pivra
