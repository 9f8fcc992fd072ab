/*
 * Tests LoadSessionSettings and SaveSessionSettings against users/ana/preferencias.ini inside a
 * temporary folder laid out by Paths, checking both the returned settings and the notice. In every
 * case here loading returns rather than throws: a missing file gives the defaults with an empty
 * notice, a file with a damaged value or no usable setting gives kDamaged, and one the system
 * cannot read gives kUnreadable. Saving rewrites the [bloqueo] section, keeps other sections,
 * leaves the file at mode 0600, and throws for out-of-range values or a user with no folder.
 */
#include "accounts/session_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "support/temp_dir.h"

namespace pivra {
namespace {

using test::ReadTestFile;
using test::TempDir;
using test::WriteTestFile;

// Compared as whole strings, so any change to the wording in the loader must be made here too.
constexpr const char* kDamaged =
    "Las preferencias de bloqueo de este usuario estaban dañadas; se usan los valores por "
    "omisión.";
constexpr const char* kUnreadable =
    "No se pudieron leer las preferencias de bloqueo de este usuario; se usan los valores por "
    "omisión.";

// The documented defaults, written out rather than taken from the struct.
constexpr SessionSettings kDefaults{10, true, true, false, 30};

// SetUp makes only ana's folder; beto deliberately has none, so tests can check that nothing is
// created for him.
class SessionSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { fileio::MakeDirectories(paths_.user_folder("ana")); }

  // Spelled out: where the file lies is what other copies of the program rely on.
  std::string File() const { return dir_.path() + "Pivra_config/users/ana/preferencias.ini"; }
  // Each call overwrites the file, so one loop case never sees what an earlier case wrote.
  LoadedSessionSettings LoadFrom(std::string_view bytes) const {
    WriteTestFile(File(), bytes);
    return LoadSessionSettings(paths_, "ana");
  }

  TempDir dir_;
  // Declared after dir_ because members initialise in declaration order, and paths_ needs
  // dir_.path() to exist already.
  Paths paths_{dir_.path()};
};

TEST_F(SessionSettingsTest, MissingFileGivesTheDefaultsQuietly) {
  const LoadedSessionSettings loaded = LoadSessionSettings(paths_, "ana");
  EXPECT_EQ(loaded.settings, kDefaults);
  EXPECT_EQ(loaded.notice, "");
  // Nor is anything made for a user who has no folder.
  const LoadedSessionSettings nobody = LoadSessionSettings(paths_, "beto");
  EXPECT_EQ(nobody.settings, kDefaults);
  EXPECT_EQ(nobody.notice, "");
  EXPECT_FALSE(fileio::Exists(paths_.user_folder("beto")));
}

TEST_F(SessionSettingsTest, SaveWritesTheLayoutPrivatelyAndLoadReadsItBack) {
  WriteTestFile(File(), "[otra]\nk=v\n");
  // Made world-readable first, so the later mode check shows that saving sets 0600 rather than
  // keeping the old mode.
  ASSERT_EQ(::chmod(File().c_str(), 0644), 0);

  SaveSessionSettings(paths_, "ana", {25, false, true, true, 120});
  EXPECT_EQ(ReadTestFile(File()),
            "[otra]\n"  // another concern's section stays
            "k=v\n"
            "\n"
            "[bloqueo]\n"
            "minutes_idle=25\n"
            "on_screen_lock=0\n"
            "on_suspend=1\n"
            "on_minimize=1\n"
            "clipboard_seconds=120\n");
  struct stat st {};
  ASSERT_EQ(::stat(File().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(fileio::NamesIn(paths_.user_folder("ana")),
            std::vector<std::string>{"preferencias.ini"});  // no temporary left

  // The bounds used here, minutes 0 and 1440 and clipboard 5 and 600, are the edges of the ranges;
  // one step past each is refused in the last test.
  const SessionSettings edges[] = {
      {25, false, true, true, 120},
      {0, true, false, false, 5},
      {1440, false, false, true, 600},
      kDefaults,
  };
  for (const SessionSettings& settings : edges) {
    SaveSessionSettings(paths_, "ana", settings);
    const LoadedSessionSettings loaded = LoadSessionSettings(paths_, "ana");
    EXPECT_EQ(loaded.settings, settings) << settings.minutes_idle;
    EXPECT_EQ(loaded.notice, "");
  }
}

TEST_F(SessionSettingsTest, ReadsTheFileAsAPersonMightHaveEditedIt) {
  // A UTF-8 byte-order mark, a comment line, CRLF endings, a differently cased section and key,
  // padding, leading zeros, a quoted value and words for booleans all have to be accepted;
  // [otra]'s minutes_idle=99 must be ignored, and " 007 " gives 7.
  const LoadedSessionSettings loaded = LoadFrom(
      "\xEF\xBB\xBF; mis preferencias\r\n"
      "[otra]\r\nminutes_idle=99\r\n"
      "[Bloqueo]\r\n"
      "  MINUTES_IDLE = 007 \r\n"
      "on_screen_lock=FALSE\r\n"
      "on_suspend=\"0\"\r\n"
      "on_minimize=True\r\n");
  // clipboard_seconds is absent: its default, with nothing to report.
  EXPECT_EQ(loaded.settings, (SessionSettings{7, false, false, true, 30}));
  EXPECT_EQ(loaded.notice, "");
}

struct DamagedValue {
  const char* key;
  const char* text;
};

// One damaged line among sound ones: that value alone takes its default. A
// damaged time must never come out longer than the default, "never" least of all.
TEST_F(SessionSettingsTest, EachDamagedValueFallsBackToItsOwnDefault) {
  // Each text is either not a plain unsigned decimal for its key or falls outside that key's
  // range.
  const DamagedValue cases[] = {
      {"minutes_idle", "abc"},
      {"minutes_idle", ""},
      {"minutes_idle", "-1"},
      {"minutes_idle", "1441"},
      {"minutes_idle", "4294967296"},  // 2^32, which a 32-bit wrap makes 0
      {"minutes_idle", "99999999999999999999"},
      {"minutes_idle", "10.5"},
      {"minutes_idle", "0x10"},
      {"minutes_idle", "+5"},
      {"minutes_idle", "1e3"},
      {"on_screen_lock", "2"},
      {"on_screen_lock", "yes"},
      {"on_suspend", "sí"},
      {"on_suspend", ""},
      {"on_minimize", "-1"},
      {"clipboard_seconds", "4"},
      {"clipboard_seconds", "601"},
      {"clipboard_seconds", "0"},
      {"clipboard_seconds", "-30"},
      {"clipboard_seconds", "30s"},
  };
  // Every field differs from its default (3 vs 10, false vs true, false vs true, true vs false, 45
  // vs 30), so a value that fell back can be told apart from one that was read.
  const SessionSettings in_file{3, false, false, true, 45};
  for (const DamagedValue& c : cases) {
    std::string file = "[bloqueo]\n";
    const std::string key = c.key;
    file.append("minutes_idle=").append(key == "minutes_idle" ? c.text : "3").append("\n");
    file.append("on_screen_lock=").append(key == "on_screen_lock" ? c.text : "0").append("\n");
    file.append("on_suspend=").append(key == "on_suspend" ? c.text : "0").append("\n");
    file.append("on_minimize=").append(key == "on_minimize" ? c.text : "1").append("\n");
    // No newline after the last value, so a final line without an ending must still be read.
    file.append("clipboard_seconds=").append(key == "clipboard_seconds" ? c.text : "45");

    SessionSettings expected = in_file;
    if (key == "minutes_idle") expected.minutes_idle = 10;
    if (key == "on_screen_lock") expected.on_screen_lock = true;
    if (key == "on_suspend") expected.on_suspend = true;
    if (key == "on_minimize") expected.on_minimize = false;
    if (key == "clipboard_seconds") expected.clipboard_seconds = 30;
    const LoadedSessionSettings loaded = LoadFrom(file);
    EXPECT_EQ(loaded.settings, expected) << c.key << "=" << c.text;
    // A single damaged value is enough to raise the notice, even though the other four are used.
    EXPECT_EQ(loaded.notice, kDamaged) << c.key << "=" << c.text;
  }
}

TEST_F(SessionSettingsTest, AFileWithNoneOfTheSettingsGivesTheDefaultsWithANotice) {
  // None holds a recognised key inside [bloqueo]; the binary case passes its length 9 explicitly
  // because it starts with a NUL byte.
  const std::string_view files[] = {
      "",
      std::string_view("\x00\xff\x13PK\x03\x04\n\x7f", 9),
      "minutes_idle=3\n",  // before any section
      "[otra]\nminutes_idle=3\n",
      "[bloqueo]\n",
      "[bloqueo]\nminutos=3\n",
  };
  for (std::string_view bytes : files) {
    const LoadedSessionSettings loaded = LoadFrom(bytes);
    EXPECT_EQ(loaded.settings, kDefaults) << bytes;
    EXPECT_EQ(loaded.notice, kDamaged) << bytes;
  }
}

// 64 KiB is the most read; a larger file is refused from its size alone, so
// a huge one costs neither the time nor the memory to read it.
TEST_F(SessionSettingsTest, FilesLargerThan64KiBAreRefusedUnread) {
  std::string at_limit = "[bloqueo]\nminutes_idle=3\n";
  // Semicolons fill a comment line up to one byte short, and the newline brings the file to
  // exactly 65536 bytes, which must still be read.
  at_limit.append(65536 - at_limit.size() - 1, ';').append("\n");
  ASSERT_EQ(at_limit.size(), 65536u);
  const LoadedSessionSettings sound = LoadFrom(at_limit);
  EXPECT_EQ(sound.settings.minutes_idle, 3);
  EXPECT_EQ(sound.notice, "");

  // One byte over the limit gives the defaults, even though the minutes_idle line is sound.
  const LoadedSessionSettings over = LoadFrom(at_limit + "\n");
  EXPECT_EQ(over.settings, kDefaults);
  EXPECT_EQ(over.notice, kDamaged);

  // 64 GiB of nothing, which reading whole would not survive.
  ASSERT_EQ(::truncate(File().c_str(), 64LL << 30), 0);
  // The file is sparse, so this load has to return from the size check, without reading it.
  const LoadedSessionSettings huge = LoadSessionSettings(paths_, "ana");
  EXPECT_EQ(huge.settings, kDefaults);
  EXPECT_EQ(huge.notice, kDamaged);
}

TEST_F(SessionSettingsTest, AFileThatCannotBeReadGivesTheDefaultsWithANotice) {
  const std::string file = File();
  struct Unreadable {
    const char* what;
    int (*make)(const std::string& path);
  };
  // Each name exists but cannot be read as a regular file; opening a FIFO for reading with no
  // writer would block unless the loader avoids waiting, and a link to itself fails with ELOOP.
  const Unreadable cases[] = {
      {"folder", [](const std::string& p) { return ::mkdir(p.c_str(), 0700); }},
      {"FIFO with no writer", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600); }},
      {"link to itself", [](const std::string& p) { return ::symlink(p.c_str(), p.c_str()); }},
  };
  for (const Unreadable& c : cases) {
    ASSERT_EQ(c.make(file), 0) << c.what;
    const LoadedSessionSettings loaded = LoadSessionSettings(paths_, "ana");
    EXPECT_EQ(loaded.settings, kDefaults) << c.what;
    EXPECT_EQ(loaded.notice, kUnreadable) << c.what;
    // Each maker needs the name free, and remove deletes an empty folder, a FIFO or a link alike.
    ASSERT_EQ(::remove(file.c_str()), 0) << c.what;
  }
  if (::geteuid() != 0) {  // root reads it anyway
    WriteTestFile(file, "[bloqueo]\nminutes_idle=3\n");
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    const LoadedSessionSettings loaded = LoadSessionSettings(paths_, "ana");
    EXPECT_EQ(loaded.settings, kDefaults);
    EXPECT_EQ(loaded.notice, kUnreadable);
  }
}

TEST_F(SessionSettingsTest, SaveRefusesValuesOutOfRangeAndAMissingUser) {
  const SessionSettings out_of_range[] = {
      {-1, true, true, false, 30},
      {1441, true, true, false, 30},
      {10, true, true, false, 4},
      {10, true, true, false, 601},
  };
  for (const SessionSettings& settings : out_of_range) {
    EXPECT_THROW(SaveSessionSettings(paths_, "ana", settings), std::invalid_argument)
        << settings.minutes_idle << " " << settings.clipboard_seconds;
  }
  // Refused values leave no file behind, so the range check runs before anything is written.
  EXPECT_FALSE(fileio::Exists(File()));

  try {
    SaveSessionSettings(paths_, "beto", kDefaults);
    FAIL() << "saved for a user with no folder";
  } catch (const fileio::FileError& e) {
    // With no folder for beto the write fails with ENOENT, and the next check confirms the folder
    // is not created to make room for it.
    EXPECT_EQ(e.code(), ENOENT);
  }
  EXPECT_FALSE(fileio::Exists(paths_.user_folder("beto")));
}

}  // namespace
}  // namespace pivra
