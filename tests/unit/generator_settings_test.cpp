/*
 * Tests loading and saving one user's generator settings as the [generador] section of their INI
 * file. Each fixture test starts with that user's folder created in a fresh temporary directory,
 * and LoadFrom writes raw bytes that skip the save's checks. The tests cover several cases: values
 * round-trip exactly, and other sections survive a save; a damaged value falls back to its own
 * default, and a damaged or unreadable file falls back to all defaults; a save refuses values it
 * could not read back. They also cover how characters are counted.
 */
#include "accounts/generator_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "accounts/session_settings.h"
#include "common/file_io.h"
#include "passwords/password_generator.h"
#include "support/temp_dir.h"

namespace pivra {
namespace {

using test::ReadTestFile;
using test::TempDir;
using test::WriteTestFile;

// The documented defaults, written out rather than taken from the struct.
GeneratorSettings Defaults() {
  // Positional, in the order the saved section below lists the fields: mode, length, upper, lower,
  // digits, symbols, avoid_look_alike, extra, excluded, words, separator, capitalize.
  return {GeneratorMode::kCharacters, 20, true, true, true, true, false, "", "", 5, "-", false};
}

// Everything away from its default, texts with what a file could mangle:
// spaces at either end, quotes, letters beyond ASCII.
GeneratorSettings Unusual() {
  // Length 128 and 10 words are the highest values accepted, since 129 and 11 are refused below.
  return {
      GeneratorMode::kPhrase, 128, false, true, false, true, true, " ñ€\"", "'0O'", 10, " ", true};
}

class GeneratorSettingsTest : public ::testing::Test {
 protected:
  // Only "ana" gets a folder, so "beto" stands for a user who has none.
  void SetUp() override { fileio::MakeDirectories(paths_.user_folder("ana")); }

  // The location the tests expect Paths to give a user's settings file.
  std::string File() const { return dir_.path() + "Pivra_config/users/ana/preferencias.ini"; }
  GeneratorSettings LoadFrom(std::string_view bytes) const {
    WriteTestFile(File(), bytes);
    return LoadGeneratorSettings(paths_, "ana");
  }

  // Declared before paths_ on purpose: members are built in declaration order, and paths_ reads
  // dir_.path().
  TempDir dir_;
  Paths paths_{dir_.path()};
};

// The ranges are the generator's own, repeated here only because of the
// order of the libraries.
TEST(GeneratorSettingsRanges, AgreeWithTheGenerator) {
  // If either side's range changes, this test fails, so the two libraries cannot drift apart.
  EXPECT_EQ(kStoredLengthMin, kMinGeneratedLength);
  EXPECT_EQ(kStoredLengthMax, kMaxGeneratedLength);
  EXPECT_EQ(kStoredLengthDefault, kDefaultGeneratedLength);
  EXPECT_EQ(kStoredWordsMin, kMinPhraseWords);
  EXPECT_EQ(kStoredWordsMax, kMaxPhraseWords);
  EXPECT_EQ(kStoredWordsDefault, kDefaultPhraseWords);
  EXPECT_EQ(kStoredSeparatorMax, kMaxSeparatorCharacters);
  EXPECT_EQ(GeneratorSettings{}.separator, PhraseOptions{}.separator);
}

// Loading must not create anything, even for a user without a folder.
TEST_F(GeneratorSettingsTest, MissingFileOrUserGivesTheDefaults) {
  EXPECT_EQ(LoadGeneratorSettings(paths_, "ana"), Defaults());
  EXPECT_EQ(LoadGeneratorSettings(paths_, "beto"), Defaults());
  EXPECT_FALSE(fileio::Exists(paths_.user_folder("beto")));
}

TEST_F(GeneratorSettingsTest, SaveWritesItsSectionPrivatelyBesideTheOthers) {
  WriteTestFile(File(), "[bloqueo]\nminutes_idle=7\n");
  // Loosened first, so the 0600 check shows the save sets the mode itself rather than keeping the
  // old one.
  ASSERT_EQ(::chmod(File().c_str(), 0644), 0);

  SaveGeneratorSettings(paths_, "ana", Unusual());
  // Booleans are stored as 0 or 1, texts are wrapped in quotes with inner quotes left as they are,
  // and a blank line separates the two sections.
  EXPECT_EQ(ReadTestFile(File()),
            "[bloqueo]\n"
            "minutes_idle=7\n"
            "\n"
            "[generador]\n"
            "mode=phrase\n"
            "length=128\n"
            "upper=0\n"
            "lower=1\n"
            "digits=0\n"
            "symbols=1\n"
            "avoid_look_alike=1\n"
            "extra=\" ñ€\"\"\n"
            "excluded=\"'0O'\"\n"
            "words=10\n"
            "separator=\" \"\n"
            "capitalize=1\n");
  struct stat st {};
  ASSERT_EQ(::stat(File().c_str(), &st), 0);
  // 07777 also takes in the setuid, setgid and sticky bits, so none of them may be set either.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(LoadGeneratorSettings(paths_, "ana"), Unusual());

  // Each concern's save keeps the other's section.
  SaveSessionSettings(paths_, "ana", {25, false, true, true, 120});
  EXPECT_EQ(LoadGeneratorSettings(paths_, "ana"), Unusual());
  SaveGeneratorSettings(paths_, "ana", Defaults());
  EXPECT_EQ(LoadSessionSettings(paths_, "ana").settings.minutes_idle, 25);
  EXPECT_EQ(LoadGeneratorSettings(paths_, "ana"), Defaults());

  // Every edge that is still accepted: length 8 and 4 words are one step inside the refused 7 and
  // 3, and 64 characters is one short of the refused 65. An empty separator and a lone quote must
  // come back unchanged.
  GeneratorSettings edges = Defaults();
  edges.length = 8;
  edges.words = 4;
  edges.separator = "";
  edges.extra = std::string(64, 'x');
  edges.excluded = "\"";
  SaveGeneratorSettings(paths_, "ana", edges);
  EXPECT_EQ(LoadGeneratorSettings(paths_, "ana"), edges);
  EXPECT_EQ(fileio::NamesIn(paths_.user_folder("ana")),
            std::vector<std::string>{"preferencias.ini"});  // no temporary left
}

// A different letter case in the section and key names, blanks around both, CR LF endings,
// unquoted texts and a leading zero are all accepted.
TEST_F(GeneratorSettingsTest, ReadsValuesAPersonTypedWithoutQuotes) {
  GeneratorSettings expected = Defaults();
  expected.mode = GeneratorMode::kPhrase;
  expected.extra = "ñÑ";
  expected.separator = ".";
  expected.words = 7;
  EXPECT_EQ(LoadFrom("[Generador]\r\n MODE = phrase \r\nextra=ñÑ\r\nseparator=.\r\nwords=07\r\n"),
            expected);
}

struct DamagedValue {
  const char* key;
  const char* text;
};

// A damaged line among sound ones: that value alone takes its default.
TEST_F(GeneratorSettingsTest, EachDamagedValueFallsBackToItsOwnDefault) {
  const DamagedValue cases[] = {
      {"mode", "frase"},        {"mode", ""},
      {"length", "7"},          {"length", "129"},
      {"length", "4294967316"},  // 2^32 + 20
      {"length", "20x"},        {"length", "-20"},
      {"upper", "2"},           {"upper", "sí"},
      {"avoid_look_alike", ""}, {"words", "3"},
      {"words", "11"},          {"words", "5.0"},
      {"separator", "----"},    {"separator", "\"\t\""},
      {"separator", "\xC3"},                               // half of a character
      {"extra", "\"\x7F\""},    {"excluded", "\xC2\x85"},  // a C1 control character
      {"capitalize", "true"},
  };
  // Every key the cases damage holds a non-default value here, so a fallback to the default shows.
  const GeneratorSettings in_file = Unusual();
  for (const DamagedValue& c : cases) {
    // Saved again on every pass, because LoadFrom left the previous damaged file behind.
    SaveGeneratorSettings(paths_, "ana", in_file);
    std::string file = ReadTestFile(File());
    const std::string key = std::string(c.key) + "=";
    const std::size_t at = file.find(key);
    ASSERT_NE(at, std::string::npos) << c.key;
    const std::size_t end = file.find('\n', at);
    // Replaces only the value, up to the line feed, so that for example "length=128" becomes
    // "length=7" and the rest of the file stays sound.
    file.replace(at + key.size(), end - at - key.size(), c.text);

    GeneratorSettings expected = in_file;
    const GeneratorSettings d = Defaults();
    const std::string k = c.key;
    if (k == "mode") expected.mode = d.mode;
    if (k == "length") expected.length = d.length;
    if (k == "upper") expected.upper = d.upper;
    if (k == "avoid_look_alike") expected.avoid_look_alike = d.avoid_look_alike;
    if (k == "words") expected.words = d.words;
    if (k == "separator") expected.separator = d.separator;
    if (k == "extra") expected.extra = d.extra;
    if (k == "excluded") expected.excluded = d.excluded;
    if (k == "capitalize") expected.capitalize = d.capitalize;
    EXPECT_EQ(LoadFrom(file), expected) << c.key << "=" << c.text;
  }
}

TEST_F(GeneratorSettingsTest, ADamagedOrUnreadableFileGivesTheDefaults) {
  // The second entry needs an explicit length of 9 because of its NUL byte. The third and fourth
  // show that the valid length=9 counts only inside [generador].
  const std::string_view files[] = {
      "",
      std::string_view("\x00\xff\x13PK\x03\x04\n\x7f", 9),
      "length=9\n",  // before any section
      "[bloqueo]\nlength=9\n",
  };
  for (std::string_view bytes : files) EXPECT_EQ(LoadFrom(bytes), Defaults()) << bytes;

  // One line of 65536 semicolons makes the file too big to read, so even the sound length=9 is not
  // taken.
  std::string over = "[generador]\nlength=9\n";
  over.append(65536, ';');
  EXPECT_EQ(LoadFrom(over), Defaults());

  // A folder in the file's place cannot be read, and the settings fall back to the defaults
  // instead of the load throwing.
  ASSERT_EQ(::remove(File().c_str()), 0);
  ASSERT_EQ(::mkdir(File().c_str(), 0700), 0);
  EXPECT_EQ(LoadGeneratorSettings(paths_, "ana"), Defaults());
}

TEST_F(GeneratorSettingsTest, SaveRefusesWhatCouldNotBeReadBack) {
  // Builds the defaults with a single change, so each refusal has one cause.
  const auto with = [](auto change) {
    GeneratorSettings s = Defaults();
    change(s);
    return s;
  };
  // The newline case would write an extra "length=9" line into the file if it were let through,
  // and "\xFF" is not valid UTF-8.
  const GeneratorSettings refused[] = {
      with([](GeneratorSettings& s) { s.length = 7; }),
      with([](GeneratorSettings& s) { s.length = 129; }),
      with([](GeneratorSettings& s) { s.words = 3; }),
      with([](GeneratorSettings& s) { s.words = 11; }),
      with([](GeneratorSettings& s) { s.separator = "-.-."; }),
      with([](GeneratorSettings& s) { s.extra = "a\nlength=9"; }),
      with([](GeneratorSettings& s) { s.excluded = std::string(65, 'x'); }),
      with([](GeneratorSettings& s) { s.extra = "\xFF"; }),
  };
  for (const GeneratorSettings& settings : refused) {
    EXPECT_THROW(SaveGeneratorSettings(paths_, "ana", settings), std::invalid_argument)
        << settings.length << " " << settings.words << " " << settings.separator;
  }
  // Each refused save threw before anything was written.
  EXPECT_FALSE(fileio::Exists(File()));
  // A user without a folder fails with a file error; the save does not create the folder.
  EXPECT_THROW(SaveGeneratorSettings(paths_, "beto", Defaults()), fileio::FileError);
}

TEST(GeneratorSettingsText, CountsCharactersNotBytes) {
  // These are characters of two, three and four bytes, and they count as 3 against a limit of 3.
  EXPECT_TRUE(IsStorableGeneratorText("ñ€😀", 3));
  EXPECT_FALSE(IsStorableGeneratorText("ñ€😀a", 3));
  EXPECT_TRUE(IsStorableGeneratorText("", 0));
  EXPECT_FALSE(IsStorableGeneratorText("\xED\xA0\x80", 3));  // a surrogate
}

}  // namespace
}  // namespace pivra
