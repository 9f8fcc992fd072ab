// What reading and writing files of entries leaves in freed memory. This
// program interposes the C library's malloc, free and realloc, which every
// allocation of the program and of its libraries (the C++ runtime, the XML,
// CSV and JSON parsers) goes through: every new block is filled with a
// poison byte, so that what it holds when it goes back was written while it
// was in use, and while a test watches, every block handed back is searched
// for the tests' marker just before it is freed. Every
// password of the tests holds the marker, and nothing else does, so a block
// holding it is a password left behind for whoever gets the block next.
// Kept apart from the other tests: the interposed functions would hide the
// sanitizers' own.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "interop/entry_files.h"
#include "interop/import_preview.h"
#include "support/temp_dir.h"

extern "C" {
void* __libc_malloc(std::size_t size);
void __libc_free(void* block);
}

namespace {

// Not at the start of any password: emptying a string zeroes only its first byte.
constexpr char kMarker[] = "qz7!";
std::atomic<bool> watching{false};
std::atomic<int> blocks_with_marker{0};

void Inspect(void* block) noexcept {
  if (block == nullptr || !watching.load(std::memory_order_relaxed)) return;
  if (memmem(block, malloc_usable_size(block), kMarker, sizeof kMarker - 1) != nullptr) {
    blocks_with_marker.fetch_add(1, std::memory_order_relaxed);
    if (std::getenv("PIVRA_HEAP_ABORT") != nullptr) std::abort();  // for a debugger
  }
}

}  // namespace

extern "C" void* malloc(std::size_t size) noexcept {
  void* block = __libc_malloc(size);
  if (block != nullptr) std::memset(block, 0xA5, malloc_usable_size(block));
  return block;
}

extern "C" void free(void* block) noexcept {
  Inspect(block);
  __libc_free(block);
}

// The C library's own realloc frees a block it moves without going through
// free: this one always moves, so that the old block is seen.
extern "C" void* realloc(void* block, std::size_t size) noexcept {
  if (block == nullptr) return malloc(size);
  if (size == 0) {
    free(block);
    return nullptr;
  }
  void* moved = malloc(size);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, block, std::min(size, malloc_usable_size(block)));
  free(block);
  return moved;
}

namespace pivra::interop {
namespace {

constexpr const char* kToday = "14/12/2026";
// A short password lives inside its string object; a long one has a block of its own.
#define SHORT_PW "p.qz7!corta"
#define LONG_PW                 \
  "p.qz7!-una-contrase\xc3\xb1" \
  "a-bastante-larga"

struct FileCase {
  const char* name;
  Format format;
  std::string content;
};

// One file per readable format, each with a short and a long password.
std::vector<FileCase> Files() {
  return {
      {"jsonl", Format::kJsonLines,
       "{\"servicio\":\"Gmail\",\"password\":\"" SHORT_PW "\"}\n"
       "{\"servicio\":\"Mega\",\"password\":\"" LONG_PW "\",\"respuesta\":{\"base64\":"
       "\"cC5xejch\"}}\n"},
      {"keepass_xml", Format::kKeePassXml,
       "<KeePassFile><Root><Group><Name>R</Name><Group><Name>G</Name>"
       "<Entry><String><Key>Title</Key><Value>Gmail</Value></String>"
       "<String><Key>Password</Key><Value>" SHORT_PW "</Value></String></Entry>"
       "<Entry><String><Key>Title</Key><Value>x</Value></String>"
       "<String><Key>Password</Key><Value>p.qz7<![CDATA[!-una-contrase\xc3\xb1"
       "a-bastante-larga]]></Value></String>"
       "<String><Key>Pivra base64 respuesta</Key><Value>cC5xejch</Value></String>"
       "</Entry></Group></Group></Root></KeePassFile>"},
      {"keepassxc_csv", Format::kKeePassXcCsv,
       "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\"\n"
       "\"R/G\",\"a\",\"u\",\"" SHORT_PW "\",\"\",\"\"\n"
       "\"R\",\"b\",\"u\",\"" LONG_PW "\",\"https://b.example\",\"n\"\n"},
      {"firefox_csv", Format::kFirefoxCsv,
       "\"url\",\"username\",\"password\",\"httpRealm\",\"formActionOrigin\",\"guid\","
       "\"timeCreated\",\"timeLastUsed\",\"timePasswordChanged\"\n"
       "\"https://a.example\",\"u\",\"" SHORT_PW "\",\"\",\"\",\"{1}\",\"1\",\"\",\"\"\n"
       "\"https://www.facebook.com\",\"u\",\"" LONG_PW "\",\"r\",\"\",\"\",\"\",\"\",\"\"\n"},
      {"chrome_csv", Format::kChromeCsv,
       "name,url,username,password,note\n"
       "a,https://a.example,u," SHORT_PW ",\n"
       "b,https://mail.google.com/,u,\"" LONG_PW "\",\"dos\nlineas\"\n"},
      {"bitwarden_csv", Format::kBitwardenCsv,
       "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,"
       "login_password,login_totp\n"
       "F,1,login,a,,\"k: v\",0,https://a.example,u," SHORT_PW ",\n"
       ",,login,b,n,,0,\"https://b.example,https://c.example\",u," LONG_PW ",x\n"},
      {"bitwarden_json", Format::kBitwardenJson,
       "{\"encrypted\": false, \"folders\": [{\"id\": \"f\", \"name\": \"F\"}], \"items\": ["
       "{\"id\": \"1\", \"type\": 1, \"folderId\": \"f\", \"name\": \"a\", \"login\": {"
       "\"uris\": [{\"uri\": \"https://a.example\"}], \"username\": \"u\", \"password\": "
       "\"" SHORT_PW "\"}, \"fields\": [{\"name\": \"h\", \"value\": \"" LONG_PW
       "\", \"type\": 1}],"
       "\"passwordHistory\": [{\"password\": \"" SHORT_PW "\"}]},"
       "{\"id\": \"2\", \"type\": 1, \"name\": \"b\", \"login\": {\"password\": \"" LONG_PW "\"}},"
       "{\"id\": \"3\", \"type\": 2, \"name\": \"n\", \"notes\": \"" LONG_PW "\"}]}"},
  };
}

// The same files cut off after their first entry, where each reader fails.
std::string Broken(const FileCase& c) {
  switch (c.format) {
    case Format::kKeePassXml:
      return c.content.substr(0, c.content.find("</Entry>") + 8) +
             "<Entry><Times><CreationTime>ayer</CreationTime></Times></Entry>"
             "</Group></Group></Root></KeePassFile>";
    case Format::kBitwardenJson:
      return c.content.substr(0, c.content.find("{\"id\": \"2\"")) + "{\"type\": \"x\"}]}";
    case Format::kJsonLines:
      return c.content.substr(0, c.content.find('\n') + 1) + "{\"password\": 3}\n";
    default:
      return c.content.substr(0, c.content.find('\n', c.content.find('\n') + 1) + 1) + "a,\"b\n";
  }
}

class InteropFreedTextsTest : public ::testing::Test {
 protected:
  void SetUp() override { blocks_with_marker = 0; }
  void TearDown() override { watching = false; }

  // Runs `work` under watch and gives the number of blocks freed with a password.
  template <class Work>
  int Watch(const Work& work) {
    blocks_with_marker = 0;
    watching = true;
    work();
    watching = false;
    return blocks_with_marker;
  }

  // Runs `work` under watch and expects it to free no block with a password.
  template <class Work>
  void ExpectNoneLeft(const char* step, const Work& work) {
    EXPECT_EQ(Watch(work), 0) << step;
  }

  test::TempDir dir_;
};

TEST_F(InteropFreedTextsTest, ReadingAnyFormatLeavesNoPasswordBehind) {
  EntryList current;  // made before watching: it is not what is looked at
  TData known;
  known.servicio = "Gmail";
  known.password = SHORT_PW;
  current.Append(known);
  for (const FileCase& c : Files()) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.path() + c.name;
    test::WriteTestFile(path, c.content);
    ExpectNoneLeft("read",
                   [&] { EXPECT_EQ(ReadEntries(path, c.format, kToday).entries.size(), 2u); });
    ExpectNoneLeft("read as detected",
                   [&] { EXPECT_EQ(ReadEntries(path, std::nullopt, kToday).format, c.format); });
    ExpectNoneLeft("detect", [&] { EXPECT_EQ(DetectFileFormat(path), c.format); });
    ExpectNoneLeft("preview", [&] { PreviewImport(path, c.format, current, kToday); });
    test::WriteTestFile(path, Broken(c));
    ExpectNoneLeft("failed read",
                   [&] { EXPECT_THROW(ReadEntries(path, c.format, kToday), EntryFileError); });
  }
}

TEST_F(InteropFreedTextsTest, WritingAnyFormatLeavesNoPasswordBehind) {
  EntryList list;
  for (const char* password : {SHORT_PW, LONG_PW, "\xff" SHORT_PW, "=" LONG_PW "\x01"}) {
    TData e;
    e.servicio = "Gmail";
    e.password = password;
    e.respuesta = password;
    e.creado = "05/03/2024";
    list.Append(e);
  }
  for (Format format : AllFormats()) {
    if (!CanWrite(format)) continue;
    SCOPED_TRACE(std::string(FormatName(format)));
    ExpectNoneLeft("write", [&] { EXPECT_FALSE(WriteEntries(list, format).empty()); });
    const std::string path = dir_.path() + std::string(FormatName(format));
    ExpectNoneLeft("write to a file", [&] { WriteEntryFile(path, list, format, true); });
  }
}

// The watch itself sees a password that is freed unwiped, from C++ and from C.
TEST_F(InteropFreedTextsTest, TheWatchSeesAFreedPassword) {
  EXPECT_EQ(Watch([] {
              std::string one(LONG_PW), two(LONG_PW);
              asm volatile("" : : "r"(one.data()), "r"(two.data()) : "memory");
            }),
            2);
  EXPECT_EQ(Watch([] {
              char* text = static_cast<char*>(std::malloc(64));
              std::strcpy(text, LONG_PW);
              asm volatile("" : : "r"(text) : "memory");  // kept, not optimised away
              text = static_cast<char*>(std::realloc(text, 4096));
              asm volatile("" : : "r"(text) : "memory");
              std::free(text);
            }),
            2);
}

}  // namespace
}  // namespace pivra::interop
