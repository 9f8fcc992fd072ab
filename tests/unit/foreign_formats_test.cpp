// The exports of browsers and online password managers, read from the small
// files in tests/fixtures/interop written by hand from each program's
// description: every entry each must give, what it leaves behind, and the
// faults it must stop at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "interop/entry_files.h"
#include "support/temp_dir.h"

namespace pivra::interop {
namespace {

using test::SourcePath;

// A fixed "today" is passed to every read. Rows without a usable creation date take this value,
// which keeps the expectations stable.
constexpr const char* kToday = "14/12/2026";

// Dates read from times depend on the zone: these tests read them in UTC.
class InUtc : public ::testing::Test {
 protected:
  // Any current TZ is saved, then the zone is set to UTC. tzset makes the C library read the new
  // value.
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    if (tz != nullptr) saved_ = tz;
    had_ = tz != nullptr;
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
  }
  // Puts back the saved zone, or unsets TZ if there was none, so later tests see the zone they
  // started with.
  void TearDown() override {
    if (had_) {
      ::setenv("TZ", saved_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::string saved_;
  // This flag tells an unset TZ apart from one set to the empty string, which saved_ alone cannot
  // do.
  bool had_ = false;
};

// Every field, in record order, and the icon.
struct Expected {
  std::string servicio, usuario, password, creado, comentarios;
  int32_t imagen;
};

// The size is asserted first so the loop never indexes past either list. Every entry must also
// leave email and columna0 empty, so no format fills them.
void ExpectEntries(const ImportedEntries& read, const std::vector<Expected>& expected) {
  ASSERT_EQ(read.entries.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    SCOPED_TRACE("entry " + std::to_string(k));
    const TData& e = read.entries[k];
    const Expected& x = expected[k];
    EXPECT_EQ(e.servicio, x.servicio);
    EXPECT_EQ(e.usuario, x.usuario);
    EXPECT_EQ(e.password, x.password);
    EXPECT_EQ(e.creado, x.creado);
    EXPECT_EQ(e.comentarios, x.comentarios);
    EXPECT_EQ(e.imagen, x.imagen);
    EXPECT_EQ(e.email, "");
    EXPECT_EQ(e.columna0, "");
  }
}

// Paths are relative to the source tree. A format of nullopt makes ReadEntries detect the format
// itself.
ImportedEntries ReadFixture(const std::string& name, std::optional<Format> format) {
  return ReadEntries(SourcePath("tests/fixtures/interop/" + name), format, kToday);
}

using ForeignFormats = InUtc;

TEST_F(ForeignFormats, FirefoxLogins) {
  const ImportedEntries read = ReadFixture("firefox_logins.csv", Format::kFirefoxCsv);
  // Values beginning with "-" or "=" come through unchanged. Of the four rows, only Facebook gets
  // a service name and icon of its own; the others keep the host and icon 30, and their URL, realm
  // and form origin go to the comments.
  ExpectEntries(
      read, {
                // accounts.google.com signs in to three catalogue services: none is meant.
                {"accounts.google.com", "ana@gmail.com", "qz7!Sol,luna", "05/03/2024",
                 "URL: https://accounts.google.com", 30},
                {"Facebook",
                 "jos\xc3\xa9.pe\xc3\xb1"
                 "a",
                 "dice \"hola\"\r\ny adi\xc3\xb3s", "01/01/2010", "", 0},
                {"router.example", "admin", "-3+2", kToday,
                 "URL: https://router.example:8443\nhttpRealm: Acceso restringido", 30},
                {"foro.example.pe", "ana", "=1+1", kToday,
                 "URL: https://foro.example.pe\nformActionOrigin: https://login.example.pe", 30},
            });
  // Counts, for each column name, how many values were left out of the entries.
  EXPECT_EQ(
      read.counts.dropped_fields,
      (std::map<std::string, int>{{"guid", 3}, {"timeLastUsed", 1}, {"timePasswordChanged", 1}}));
  // Two rows take today's date but only one warning counts an unreadable date, so a row can take
  // today's date without being counted as unreadable.
  EXPECT_EQ(read.warnings, std::vector<std::string>{
                               "1 fila tiene una fecha de creación ilegible; se importa con la "
                               "fecha de hoy."});
}

TEST_F(ForeignFormats, ChromeWithAndWithoutNote) {
  // The Android app URL yields the package name as service. A "name" that is not used as the
  // service is kept in the comments.
  ExpectEntries(
      ReadFixture("chrome_passwords.csv", Format::kChromeCsv),
      {
          {"Gmail", "ana", "qz7!abc", kToday, "URL: https://mail.google.com/mail/u/0/", 2},
          {"banca.example.com",
           "N\xc3\xba\xc3\xb1"
           "ez, Ana",
           "p\"q,r", kToday, "name: Mi banco\nURL: https://banca.example.com/login", 30},
          {"com.example.app", "ana", "qz7!app", kToday, "URL: android://Xyz12==@com.example.app/",
           30},
      });
  // A byte order mark, CRLF, a note over two lines, and bytes that are not UTF-8.
  ExpectEntries(ReadFixture("chrome_passwords_note.csv", Format::kChromeCsv),
                {
                    {"Paypal", "ana@correo.pe", "qz7!pago", kToday,
                     "l\xc3\xadnea 1\r\nl\xc3\xadnea 2\nURL: https://www.paypal.com/signin", 28},
                    {"viejo.example",
                     "\xf1"
                     "and\xfa",
                     "qz7!\xff\xfe", kToday, "name: sitio raro\nURL: https://viejo.example/", 30},
                });
}

TEST_F(ForeignFormats, BitwardenCsv) {
  const ImportedEntries read = ReadFixture("bitwarden.csv", Format::kBitwardenCsv);
  // Notes come first in the comments, then name, each URL, custom fields and the folder as
  // "Grupo". One TOTP and one secure note are counted rather than imported.
  ExpectEntries(
      read,
      {
          {"intranet.example.com", "yo", "qz7!intra", kToday,
           "piso 3\nmesa 7\nname: Intranet\nURL: https://intranet.example.com/entrar\nPIN: 1234\n"
           "Sede: Lima\nGrupo: Trabajo",
           30},
          {"Twitter", "@ana", "qz7!tw", kToday,
           "URL: https://twitter.com/login\nURL: https://x.com/", 4},
          {"Gmail", "ana", "qz7!g", kToday, "Grupo: Personal", 2},
      });
  EXPECT_EQ(read.counts.totp, 1);
  EXPECT_EQ(read.counts.other_items.notes, 1);
  EXPECT_EQ(read.counts.dropped_fields,
            (std::map<std::string, int>{{"favorite", 1}, {"reprompt", 1}}));
}

TEST_F(ForeignFormats, BitwardenJson) {
  const ImportedEntries read = ReadFixture("bitwarden.json", Format::kBitwardenJson);
  // The std::string with a length of 8 keeps the NUL inside the password; a plain C string would
  // stop before it.
  ExpectEntries(
      read, {
                {"banca.central.example", "ana", std::string("qz7!\xc3\xb1\0x", 8), "01/05/2023",
                 "cuenta\nsoles\nname: Banco \"Central\"\nURL: https://banca.central.example/\n"
                 "Cliente: 00123\nActiva: true\nGrupo: Bancos",
                 30},
                {"Instagram", "ana.ig", "qz7!ig", "03/02/2021", "", 5},
            });
  const ImportCounts& c = read.counts;
  EXPECT_EQ((std::vector<int>{c.protected_fields, c.history, c.totp, c.passkeys}),
            (std::vector<int>{1, 1, 1, 1}));
  // The last sentence lists, by kind, the items that are not logins and so are not imported.
  EXPECT_EQ(LeftBehindSentences(c).back(),
            "No se importa lo que no es un inicio de sesión: 1 nota segura, 1 tarjeta, "
            "1 identidad, 1 clave SSH.");
  EXPECT_EQ(read.warnings, std::vector<std::string>{
                               "1 elemento no tiene identificador (\"id\"); se importa igual."});
}

TEST_F(ForeignFormats, AnEncryptedBitwardenExportIsRefusedSayingHowToExportIt) {
  try {
    ReadFixture("bitwarden_encrypted.json", std::nullopt);
    FAIL() << "read";
  } catch (const EntryFileError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("exportación cifrada de Bitwarden"), std::string::npos) << what;
    EXPECT_NE(what.find("«.json» o «.csv»"), std::string::npos) << what;
    // Every fixture password starts with "qz7", so its absence shows that no secret from the file
    // appears in the error text.
    EXPECT_EQ(what.find("qz7"), std::string::npos);
  }
}

TEST_F(ForeignFormats, EachFixtureIsReadAsTheFormatItShows) {
  const std::pair<const char*, Format> cases[] = {
      {"firefox_logins.csv", Format::kFirefoxCsv},
      {"chrome_passwords.csv", Format::kChromeCsv},
      {"chrome_passwords_note.csv", Format::kChromeCsv},
      {"bitwarden.csv", Format::kBitwardenCsv},
      {"bitwarden.json", Format::kBitwardenJson},
      {"bitwarden_encrypted.json", Format::kBitwardenJson},
  };
  for (const auto& [name, format] : cases) {
    EXPECT_EQ(DetectFileFormat(SourcePath(std::string("tests/fixtures/interop/") + name)), format)
        << name;
  }
  // With no format given, the one detected is reported back in the result.
  EXPECT_EQ(ReadFixture("bitwarden.csv", std::nullopt).format, Format::kBitwardenCsv);
}

// Faults stop the reading at their line (or item), whatever the format.
TEST(ForeignFormatFaults, StopWithTheirPlace) {
  test::TempDir dir;
  const struct {
    Format format;
    std::string content;
    std::string error;
  } cases[] = {
      {Format::kFirefoxCsv, "\"url\",\"password\"\n\"https://a\",\"b\"\n",
       ":1: falta la columna \"username\""},
      {Format::kFirefoxCsv, "url,username,password\nhttps://a,b\n",
       ":2: la fila tiene 2 columnas y la cabecera 3"},
      {Format::kChromeCsv, "name,url,username,password\nx,https://a,b,\"c\n",
       ":2: comillas sin cerrar"},
      {Format::kBitwardenCsv, "type,name,login_uri\nlogin,x,y\n",
       ":1: falta la columna \"login_password\""},
      {Format::kBitwardenJson, "{\"encrypted\": false,\n\"items\": [\n{\"type\": 1,}]}\n",
       ":3: no es JSON válido"},
      {Format::kBitwardenJson, "{\"encrypted\": false, \"items\": [{\"type\": \"login\"}]}",
       ": elemento 1 de \"items\": no tiene un \"type\" numérico"},
      {Format::kBitwardenJson, "{\"encrypted\": false}", ": no es una exportación de Bitwarden"},
      {Format::kBitwardenJson, "[]", ":1: no es una exportación de Bitwarden"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Each case gets its own file, so the error must name that exact path.
    const std::string path = dir.path() + "caso" + std::to_string(n++);
    test::WriteTestFile(path, c.content);
    try {
      ReadEntries(path, c.format, kToday);
      ADD_FAILURE() << c.content;
    } catch (const EntryFileError& e) {
      // rfind with position 0 only matches at the start, so the text must begin with the path
      // followed by the place of the fault.
      EXPECT_EQ(std::string(e.what()).rfind(path + c.error, 0), 0u) << e.what();
    }
  }
}

}  // namespace
}  // namespace pivra::interop
