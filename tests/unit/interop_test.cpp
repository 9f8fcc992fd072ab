// Files of entries read and written as a whole: one small file per case,
// written out by hand, with the entries it must give or the error it must
// give at FILE:LINE.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <string>
#include <vector>

#include "interop/entry_files.h"
#include "support/temp_dir.h"

namespace pivra::interop {
namespace {

using test::TempDir;
using test::WriteTestFile;

constexpr const char* kToday = "14/12/2026";

// servicio | usuario | password | creado | comentarios, one text per entry.
std::string Summary(const TData& e) {
  return e.servicio + "|" + e.usuario + "|" + e.password + "|" + e.creado + "|" + e.comentarios;
}

struct ReadCase {
  const char* name;
  Format format;
  std::string content;
  std::vector<std::string> entries;  // Summary() of each, when it reads
  std::string error;                 // what() after the file's path, when it does not
};

const char kKeePassXml[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<KeePassFile>\n"
    "<Root><Group><Name>Raiz</Name>\n"
    "<Entry>\n"
    "<String><Key>Title</Key><Value>Gmail</Value></String>\n"
    "<String><Key>UserName</Key><Value>ana</Value></String>\n"
    "<String><Key>Password</Key><Value Protected=\"False\">Sol&amp;123</Value></String>\n"
    "<String><Key>Notes</Key><Value>cuenta</Value></String>\n"
    "<Times><CreationTime>2024-03-05T12:00:00Z</CreationTime></Times>\n"
    "<Binary><Key>foto.png</Key><Value Ref=\"0\"/></Binary>\n"
    "</Entry>\n"
    "</Group></Root>\n"
    "</KeePassFile>\n";

std::vector<ReadCase> ReadCases() {
  return {
      {"json_lines",
       Format::kJsonLines,
       "{\"servicio\":\"Gmail\",\"usuario\":\"ana\",\"password\":\"x,1\",\"creado\":\"05/03/"
       "2024\"}\r\n"
       "\n"
       "{\"servicio\":\"Wifi\",\"password\":\"\",\"comentarios\":\"piso 2\"}",
       {"Gmail|ana|x,1|05/03/2024|", "Wifi|||14/12/2026|piso 2"},
       ""},
      {"json_lines_bad_second_line",
       Format::kJsonLines,
       "{\"servicio\":\"Gmail\"}\n{\"servicio\": \n",
       {},
       ":2: no es JSON válido"},
      {"json_lines_unknown_field",
       Format::kJsonLines,
       "\n\n{\"clave\":\"x\"}\n",
       {},
       ":3: campo desconocido \"clave\""},
      {"keepassxc_csv",
       Format::kKeePassXcCsv,
       "\xEF\xBB\xBF\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\"\n"
       "\"Raiz\",\"Banco\",\"ana\",\"a\"\"b\",\"\",\"dos\nlíneas\"\n",
       {"Banco|ana|a\"b|14/12/2026|dos\nlíneas"},
       ""},
      {"keepassxc_csv_short_row",
       Format::kKeePassXcCsv,
       "\"Group\",\"Title\",\"Username\",\"Password\"\n\"Raiz\",\"Banco\"\n",
       {},
       ":2: la fila tiene 2 columnas y la cabecera 4"},
      {"keepass_xml",
       Format::kKeePassXml,
       kKeePassXml,
       {"Gmail|ana|Sol&123|05/03/2024|cuenta"},
       ""},
      {"keepass_xml_broken",
       Format::kKeePassXml,
       "<KeePassFile>\n<Root>\n</KeePassFile>\n",
       {},
       ":3: el XML está mal formado"},
      {"keepass_xml_not_keepass",
       Format::kKeePassXml,
       "<html></html>",
       {},
       ":1: no es un documento KeePass 2 XML"},
  };
}

class EntryFilesTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return dir_.path() + name; }
  TempDir dir_;
};

TEST_F(EntryFilesTest, EachFormatGivesItsEntriesOrTheFaultWithItsLine) {
  for (const ReadCase& c : ReadCases()) {
    SCOPED_TRACE(c.name);
    const std::string path = PathOf(c.name);
    WriteTestFile(path, c.content);
    if (c.error.empty()) {
      ImportedEntries read = ReadEntries(path, c.format, kToday);
      std::vector<std::string> got;
      for (const TData& e : read.entries) got.push_back(Summary(e));
      EXPECT_EQ(got, c.entries);
      continue;
    }
    try {
      ReadEntries(path, c.format, kToday);
      ADD_FAILURE() << "read without an error";
    } catch (const EntryFileError& e) {
      const std::string what = e.what();
      EXPECT_EQ(what.rfind(path + c.error, 0), 0u) << what;
    }
  }
}

TEST_F(EntryFilesTest, WhatCouldNotBeCarriedIsCountedPerKind) {
  const std::string path = PathOf("adjunto.xml");
  WriteTestFile(path, kKeePassXml);
  const ImportedEntries read = ReadEntries(path, Format::kKeePassXml, kToday);
  EXPECT_EQ(read.counts.attachments, 1);
  EXPECT_EQ(LeftBehindSentences(read.counts),
            std::vector<std::string>{"1 entrada tenía adjuntos, que no se importan."});
}

// A FIFO would wait for a writer for ever and a device could be endless; a
// file far too large is refused before it is read.
TEST_F(EntryFilesTest, OnlyARegularFileOfBoundedSizeIsRead) {
  const std::string fifo = PathOf("tubo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string huge = PathOf("enorme.jsonl");
  WriteTestFile(huge, "");
  ASSERT_EQ(::truncate(huge.c_str(), static_cast<off_t>(kMaxEntryFileSize + 1)), 0);  // sparse
  const struct {
    std::string path;
    std::string error;
  } cases[] = {
      {fifo, ": no es un archivo común"},
      {dir_.path() + ".", ": no es un archivo común"},
      {"/dev/zero", ": no es un archivo común"},
      {huge, ": el archivo es demasiado grande para importarlo (más de 256 MiB)"},
      {PathOf("no-existe"), ": No such file or directory"},
  };
  for (const auto& c : cases) {
    try {
      ReadEntries(c.path, Format::kJsonLines, kToday);
      ADD_FAILURE() << c.path;
    } catch (const EntryFileError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.path + c.error, 0), 0u) << e.what();
    }
  }
}

TEST(DetectFormat, TheFirstBytesTellTheFormat) {
  const struct {
    std::string head;
    std::optional<Format> format;
  } cases[] = {
      {"{\"servicio\":\"a\"}\n", Format::kJsonLines},
      {"\xEF\xBB\xBF  \r\n{", Format::kJsonLines},
      {"<?xml version=\"1.0\"?>\n<KeePassFile>", Format::kKeePassXml},
      {"<html>", std::nullopt},
      {"\"Group\",\"Title\",\"Username\",\"Password\",\"URL\"\n", Format::kKeePassXcCsv},
      {"Title,Username,Password,URL,Notes\r\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(c.head.data());
    EXPECT_EQ(DetectFormat({bytes, c.head.size()}), c.format) << c.head;
  }
}

TEST(FormatNames, TheCommandLineNamesRoundTrip) {
  for (Format f : {Format::kJsonLines, Format::kCsv, Format::kKeePassXml, Format::kKeePassXcCsv}) {
    EXPECT_EQ(FormatNamed(FormatName(f)), f);
  }
  EXPECT_EQ(FormatNamed("keepass-xml"), Format::kKeePassXml);
  EXPECT_EQ(FormatNamed("xml"), std::nullopt);
  EXPECT_FALSE(CanRead(Format::kCsv));
  EXPECT_FALSE(CanWrite(Format::kKeePassXcCsv));
}

std::string Text(const SecretBytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST(WriteEntries, CsvAndJsonLinesAreWrittenAsOtherProgramsReadThem) {
  EntryList list;
  TData gmail;
  gmail.servicio = "Gmail";
  gmail.usuario = "ana";
  gmail.email = "ana@gmail.com";
  gmail.password = "a,\"b";
  gmail.creado = "05/03/2024";
  gmail.imagen = 2;
  list.Append(gmail);
  EXPECT_EQ(Text(WriteEntries(list, Format::kCsv)),
            "Title,Username,Password,URL,Notes\r\n"
            "Gmail,ana,\"a,\"\"b\",https://mail.google.com/,\"Email: ana@gmail.com\n"
            "Creado: 05/03/2024\"\r\n");
  EXPECT_EQ(
      Text(WriteEntries(list, Format::kJsonLines)),
      "{\"columna0\":\"\",\"servicio\":\"Gmail\",\"usuario\":\"ana\",\"email\":\"ana@gmail.com\","
      "\"password\":\"a,\\\"b\",\"creado\":\"05/03/2024\",\"comentarios\":\"\",\"pregunta\":\"\","
      "\"respuesta\":\"\",\"imagen\":2}\n");
}

}  // namespace
}  // namespace pivra::interop
