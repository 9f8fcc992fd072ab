/*
 * Unit tests for the vault stream format. Hand-built byte layouts are assembled from little-endian
 * helpers and fed through Read, which runs both the plain reader and the page-wiping reader and
 * checks that they agree on rows and error; they are also compared against WriteVaultStream's
 * output. A stream is six signature bytes, a 32-bit row count, then row chunks, each a 32-bit type
 * and a signed 32-bit size followed by that many body bytes. The tests pin down which damage
 * yields which message, that rows read before a fault are kept, and that writing and reading
 * round-trip byte for byte.
 */
#include "vault/vault_stream.h"
#include "vault/vault_stream_pages.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace pivra {
namespace {

using Bytes = std::vector<unsigned char>;

// These texts must equal what VaultStreamError::what() returns, since whole strings are compared.
// kNotEnoughData covers input under six bytes, kWrongFormat a bad signature byte, kUnknownVersion
// a version byte above 2 (3 and 255 are tested), and kReadError data that ends inside a field.
constexpr char kNotEnoughData[] = "Unable to load tree structure, not enough data available.";
constexpr char kWrongFormat[] = "Unable to load tree structure, the format is wrong.";
constexpr char kUnknownVersion[] = "Unable to load tree structure, the version is unknown.";
constexpr char kReadError[] = "Stream read error";
// kAnchorMissing is expected when a row is due and the chunk in its place is not type 1.
// kUnexpectedEnd is expected when a row's inner chunks do not end exactly at its declared size.
constexpr char kAnchorMissing[] = "Stream data corrupt. A node's anchor chunk is missing.";
constexpr char kUnexpectedEnd[] = "Stream data corrupt. Unexpected data after node's end position.";

// ---- Hand-built layouts: little pieces put together byte by byte ----

Bytes Cat(std::initializer_list<Bytes> parts) {
  // Parts are appended in order; every layout below is built this way.
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// Low byte first, so 0x0181 becomes 81 01, as the stream stores each integer.
Bytes Le16(uint16_t v) {
  return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
}
// Least significant byte first. A negative value cast in keeps its two's-complement bits, e.g. -1
// becomes FF FF FF FF.
Bytes Le32(uint32_t v) {
  return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
}
Bytes Str(const std::string& s) {
  return Bytes(s.begin(), s.end());
}
// Ten bytes: the signature with the version at offset 3 and an unchecked byte at offset 4, then
// the row count. The defaults match what the writer emits.
Bytes Header(uint32_t count, unsigned char version = 2, unsigned char byte4 = 0x20) {
  return Cat({{0x45, 0x56, 0x54, version, byte4, 0x46}, Le32(count)});
}
// The size field always equals the body length, unlike ChunkWithSize.
Bytes Chunk(int32_t type, const Bytes& body) {
  return Cat({Le32(static_cast<uint32_t>(type)), Le32(static_cast<uint32_t>(body.size())), body});
}
// Declares a size independent of the body appended, to build truncated, negative or oversized
// chunks.
Bytes ChunkWithSize(int32_t type, int32_t size, const Bytes& body) {
  return Cat({Le32(static_cast<uint32_t>(type)), Le32(static_cast<uint32_t>(size)), body});
}
// The 17-byte fixed part of a structure chunk.
Bytes StructureBody(uint16_t flags, uint32_t height = 30, unsigned char alignment = 50,
                    unsigned char check_state = 0, unsigned char check_type = 0,
                    uint32_t children = 0) {
  // Offsets within the 17 bytes: child count 0, height 4, flags 8, alignment 10, check state 11,
  // check type 12, four zero bytes from 13. The defaults match the worked example.
  return Cat(
      {Le32(children), Le32(height), Le16(flags), {alignment, check_state, check_type}, Le32(0)});
}
// Each text is a 32-bit length followed by its bytes, with no terminator, and imagen closes the
// record. Nine empty texts give 9 x 4 + 4 = 40 bytes.
Bytes RecordBody(const std::vector<std::string>& texts, int32_t imagen) {
  Bytes out;
  for (const std::string& t : texts)
    out = Cat({out, Le32(static_cast<uint32_t>(t.size())), Str(t)});
  return Cat({out, Le32(static_cast<uint32_t>(imagen))});
}
// A row as this program lays it out: structure, record, caption when columna0 is set.
Bytes RowChunk(const std::vector<std::string>& texts, int32_t imagen, uint16_t flags = 0x81) {
  // Structure before record: the byte-exact comparisons with the writer depend on this order.
  Bytes body = Cat({Chunk(2, StructureBody(flags)), Chunk(4, RecordBody(texts, imagen))});
  // texts must not be empty; the caption repeats the first text, and it is omitted when that text
  // is empty.
  if (!texts[0].empty()) body = Cat({body, Chunk(3, Str(texts[0]))});
  return Chunk(1, body);
}

// The worked example: servicio 5 bytes, usuario 3, creado 10, imagen 2, shown.
const Bytes kWorkedExample = {
    0x45, 0x56, 0x54, 0x02, 0x20, 0x46,                   // signature
    0x01, 0x00, 0x00, 0x00,                               // row count 1
    0x01, 0x00, 0x00, 0x00, 0x5B, 0x00, 0x00, 0x00,       // row chunk, 91
    0x02, 0x00, 0x00, 0x00, 0x11, 0x00, 0x00, 0x00,       // structure chunk, 17
    0x00, 0x00, 0x00, 0x00,                               // child count 0
    0x1E, 0x00, 0x00, 0x00,                               // row height 30
    0x81, 0x00,                                           // flags
    0x32, 0x00, 0x00,                                     // alignment 50, checks 0
    0x00, 0x00, 0x00, 0x00,                               // reserved
    0x04, 0x00, 0x00, 0x00, 0x3A, 0x00, 0x00, 0x00,       // record chunk, 58
    0x00, 0x00, 0x00, 0x00,                               // columna0 ""
    0x05, 0x00, 0x00, 0x00, 'G',  'm',  'a',  'i',  'l',  // servicio
    0x03, 0x00, 0x00, 0x00, 'a',  'n',  'a',              // usuario
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,       // email, password
    0x0A, 0x00, 0x00, 0x00, '0',  '5',  '/',  '0',  '3',  '/',  '2',  '0',  '2', '4',  // creado
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // the last three
    0x02, 0x00, 0x00, 0x00,                                                  // imagen 2
};

// The worked example's row chunk, without the stream header.
Bytes ExampleRow() {
  // Offset 10 skips the signature and row count, leaving the 99-byte row chunk: an 8-byte header
  // plus 91.
  return Bytes(kWorkedExample.begin() + 10, kWorkedExample.end());
}

// The entry kWorkedExample decodes to. Every field it leaves unset keeps TData's default.
TData ExampleEntry() {
  TData d;
  d.servicio = "Gmail";
  d.usuario = "ana";
  d.creado = "05/03/2024";
  d.imagen = 2;
  return d;
}

TData Entry(const std::vector<std::string>& texts, int32_t imagen) {
  TData d;
  // texts needs at least kTextFieldCount elements. Index k must name the k-th text in the order
  // RecordBody writes them.
  for (int k = 0; k < kTextFieldCount; ++k) TextField(d, k) = texts[k];
  d.imagen = imagen;
  return d;
}

// error stays empty when the read returns normally. list keeps whatever rows were read before a
// throw.
struct ReadResult {
  EntryList list;
  std::optional<std::string> error;
};

// Also compares the selected and hidden flags and the layout, which comparing entries alone would
// miss.
bool SameRows(const EntryList& a, const EntryList& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const EntryList::Row& x = a.row(i);
    const EntryList::Row& y = b.row(i);
    if (!(x.data == y.data) || x.selected != y.selected || x.hidden != y.hidden ||
        !(x.layout == y.layout))
      return false;
  }
  return true;
}

// The open path's reader, which wipes the plaintext's pages as it goes.
ReadResult ReadConsuming(const Bytes& bytes) {
  ReadResult r;
  // The consuming reader works on, and wipes, SecretPages, so the input is copied there and the
  // caller's vector is left alone.
  SecretPages pages(bytes.size());
  // An empty vector's data() may be null, and memcpy requires valid pointers even for zero bytes.
  if (!bytes.empty()) std::memcpy(pages.data(), bytes.data(), bytes.size());
  try {
    // Only VaultStreamError is caught; any other exception escapes and fails the test.
    ReadVaultStreamConsuming(pages, r.list);
  } catch (const VaultStreamError& e) {
    r.error = e.what();
  }
  return r;
}

// Every layout of these tests goes through both readers, which must agree.
ReadResult Read(const Bytes& bytes) {
  ReadResult r;
  try {
    ReadVaultStream(bytes, r.list);
  } catch (const VaultStreamError& e) {
    r.error = e.what();
  }
  // The consuming reader gets its own copy of the same bytes, so both readers see identical input.
  const ReadResult consumed = ReadConsuming(bytes);
  EXPECT_EQ(consumed.error, r.error);
  EXPECT_TRUE(SameRows(consumed.list, r.list)) << "the open path's reader disagrees";
  // The tests inspect the plain reader's result; the consuming reader only has to match it.
  return r;
}

Bytes Written(const EntryList& list) {
  // SecretBytes is copied into an ordinary vector so it compares directly with hand-built layouts.
  SecretBytes out = WriteVaultStream(list);
  return Bytes(out.begin(), out.end());
}

// ---- Valid streams ----

TEST(VaultStream, EmptyListIsTheTenByteStream) {
  // The header with a zero row count and nothing after it.
  const Bytes empty = {0x45, 0x56, 0x54, 0x02, 0x20, 0x46, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(Written(EntryList{}), empty);

  EntryList list;
  list.Append(ExampleEntry());
  ReadVaultStream(empty, list);  // a load replaces what was there
  EXPECT_TRUE(list.empty());
}

TEST(VaultStream, WorkedExampleReadsAndWritesByteForByte) {
  // 10 header bytes + 8 row header + 91 row body = 109.
  ASSERT_EQ(kWorkedExample.size(), 109u);
  const ReadResult r = Read(kWorkedExample);
  ASSERT_FALSE(r.error);
  ASSERT_EQ(r.list.size(), 1u);
  EXPECT_EQ(r.list.entry(0), ExampleEntry());
  EXPECT_FALSE(r.list.row(0).hidden);
  EXPECT_FALSE(r.list.row(0).selected);
  // Height 30, alignment 50 and both check bytes 0 come from the structure chunk.
  EXPECT_EQ(r.list.row(0).layout, (RowLayout{30, 50, 0, 0}));

  EntryList fresh;
  fresh.Append(ExampleEntry());
  const SecretBytes out = WriteVaultStream(fresh);
  EXPECT_EQ(Bytes(out.begin(), out.end()), kWorkedExample);
  EXPECT_EQ(out.capacity(), out.size());  // sized exactly before writing: no stray copies
}

TEST(VaultStream, Columna0IsWrittenWithACaptionChunkAndReadFromTheRecord) {
  TData d;
  d.columna0 = "Nº";
  d.comentarios = "línea 1\nlínea 2";
  d.imagen = -7;
  const std::vector<std::string> texts = {"Nº", "", "", "", "", "", "línea 1\nlínea 2", "", ""};
  // The caption chunk appears because columna0 is set, and it carries the same bytes as the
  // record's first text.
  const Bytes expected =
      Cat({Header(1), Chunk(1, Cat({Chunk(2, StructureBody(0x81)), Chunk(4, RecordBody(texts, -7)),
                                    Chunk(3, {'N', 0xC2, 0xBA})}))});
  EntryList list;
  list.Append(d);
  EXPECT_EQ(Written(list), expected);

  // A caption that disagrees with the record is dropped: the record decides.
  const Bytes other_caption =
      Cat({Header(1), Chunk(1, Cat({Chunk(2, StructureBody(0x81)), Chunk(4, RecordBody(texts, -7)),
                                    Chunk(3, Str("otro texto"))}))});
  const ReadResult r = Read(other_caption);
  ASSERT_FALSE(r.error);
  ASSERT_EQ(r.list.size(), 1u);
  // columna0 equals the record's text, not the caption's "otro texto".
  EXPECT_EQ(r.list.entry(0), d);
}

// The fuzzer's seeds are laid out by a Python script of their own; they must
// agree with the hand-written example and read as that script meant.
TEST(VaultStream, SeedStreamsFromTheToolsScriptReadAsLaidOut) {
  auto seed = [](const std::string& name) {
    const std::string bytes =
        test::ReadTestFile(test::SourcePath("fuzz/corpus/vault_stream/" + name));
    return Bytes(bytes.begin(), bytes.end());
  };
  // The seed must equal the hand-built bytes exactly, so a change to either layout shows up here.
  EXPECT_EQ(seed("worked_example"), kWorkedExample);

  const ReadResult r = Read(seed("three_rows"));
  ASSERT_FALSE(r.error);
  ASSERT_EQ(r.list.size(), 3u);
  const TData banco = Entry({"Nº", "Banco", "ana.p", "ana@correo.es", "s3cr3t", "01/01/2020",
                             "nota\nlarga", "¿Color?", "Azul"},
                            30);
  EXPECT_EQ(r.list.entry(0), ExampleEntry());
  EXPECT_EQ(r.list.entry(1), banco);
  // Row 1 carries the selected bit, and row 2 the hidden bit with every other field at its
  // default.
  EXPECT_TRUE(r.list.row(1).selected);
  EXPECT_EQ(r.list.entry(2), TData{});
  EXPECT_TRUE(r.list.row(2).hidden);

  const ReadResult truncated = Read(seed("truncated"));
  // Two rows are kept with the read error, counting any row the reader had begun when the data ran
  // out.
  EXPECT_EQ(truncated.error.value_or(""), kReadError);
  EXPECT_EQ(truncated.list.size(), 2u);
}

TEST(VaultStream, RowsKeepTheirOrderAndEveryByteOfTheirTexts) {
  EntryList list;
  TData a = ExampleEntry();
  // 0xFF is not valid UTF-8. Lengths, not terminators or decoding, delimit each text, so all six
  // bytes must survive.
  a.password = std::string("\x00\xFF\xF0\x9F\x94\x91", 6);  // a NUL and a 4-byte sequence
  TData b;                                                  // all texts empty
  TData c;
  c.servicio = "Ñandú";
  // 70000 bytes needs more than 16 bits, so this checks that text lengths use the full 32-bit
  // field.
  c.respuesta = std::string(70000, 'r');
  c.imagen = 99;
  list.Append(a);
  list.Append(b);
  list.Append(c);
  const ReadResult r = Read(Written(list));
  ASSERT_FALSE(r.error);
  ASSERT_EQ(r.list.size(), 3u);
  EXPECT_EQ(r.list.entry(0), a);
  EXPECT_EQ(r.list.entry(1), b);
  EXPECT_EQ(r.list.entry(2), c);
}

TEST(VaultStream, HiddenAndSelectedRowsRoundTripThroughFlagBits) {
  struct Case {
    bool hidden;
    bool selected;
    uint16_t flags;
  };
  // Bit 7 set means shown and bit 8 set means selected, while bit 0 is present in every case. For
  // example, shown and selected is 0x0080 | 0x0100 | 0x0001 = 0x0181.
  const Case cases[] = {
      {false, false, 0x0081}, {false, true, 0x0181}, {true, false, 0x0001}, {true, true, 0x0101}};
  EntryList list;
  // The arguments after the entry are a layout, then selected before hidden; the empty braces give
  // the default layout.
  for (const Case& c : cases) list.Append(ExampleEntry(), {}, c.selected, c.hidden);
  Bytes expected = Header(4);
  for (const Case& c : cases)
    expected = Cat(
        {expected, RowChunk({"", "Gmail", "ana", "", "", "05/03/2024", "", "", ""}, 2, c.flags)});
  EXPECT_EQ(Written(list), expected);

  const ReadResult r = Read(expected);
  ASSERT_FALSE(r.error);
  ASSERT_EQ(r.list.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(r.list.row(i).hidden, cases[i].hidden) << i;
    EXPECT_EQ(r.list.row(i).selected, cases[i].selected) << i;
  }
}

TEST(VaultStream, OnlyBitsSevenAndEightOfForeignFlagsMatter) {
  const std::vector<std::string> texts(9);
  // 0xFE7F has bits 7 and 8 both clear, while 0x0180 and 0xFFFF have both set. All other bits
  // differ between the cases and must make no difference.
  const Bytes in = Cat(
      {Header(3), Chunk(1, Cat({Chunk(2, StructureBody(0xFE7F)), Chunk(4, RecordBody(texts, 0))})),
       Chunk(1, Cat({Chunk(2, StructureBody(0x0180)), Chunk(4, RecordBody(texts, 0))})),
       Chunk(1, Cat({Chunk(2, StructureBody(0xFFFF)), Chunk(4, RecordBody(texts, 0))}))});
  const ReadResult r = Read(in);
  ASSERT_FALSE(r.error);
  ASSERT_EQ(r.list.size(), 3u);
  EXPECT_TRUE(r.list.row(0).hidden);  // bit 7 clear
  EXPECT_FALSE(r.list.row(0).selected);
  EXPECT_FALSE(r.list.row(1).hidden);
  EXPECT_TRUE(r.list.row(1).selected);
  EXPECT_FALSE(r.list.row(2).hidden);
  EXPECT_TRUE(r.list.row(2).selected);
  // Written back, only the flags this program uses are set.
  const Bytes out = Written(r.list);
  // 10 header bytes, 8 row header and 8 structure header, then the child count and height at 4
  // bytes each, put the first row's flags at offset 34.
  const std::size_t first_flags = 10 + 8 + 8 + 8;
  // Row 0 is hidden and not selected, so only bit 0 is written and 0xFE7F's other bits are gone.
  EXPECT_EQ(Bytes(out.begin() + first_flags, out.begin() + first_flags + 2), Le16(0x0001));
}

TEST(VaultStream, RowHeightAlignmentAndChecksComeBackUnchanged) {
  const std::vector<std::string> texts = {"", "Wifi", "", "", "clave", "", "", "", ""};
  // Height 0xABCD1234, alignment 7 and checks 2 and 3 are arbitrary values chosen to tell the
  // fields apart.
  const Bytes in = Cat({Header(1), Chunk(1, Cat({Chunk(2, StructureBody(0x81, 0xABCD1234, 7, 2, 3)),
                                                 Chunk(4, RecordBody(texts, 30))}))});
  const ReadResult r = Read(in);
  ASSERT_FALSE(r.error);
  ASSERT_EQ(r.list.size(), 1u);
  EXPECT_EQ(r.list.row(0).layout, (RowLayout{0x1234, 7, 2, 3}));  // low 16 bits of the height
  // The writer emits the truncated height, so the original 0xABCD1234 does not round-trip.
  const Bytes expected =
      Cat({Header(1), Chunk(1, Cat({Chunk(2, StructureBody(0x81, 0x1234, 7, 2, 3)),
                                    Chunk(4, RecordBody(texts, 30))}))});
  EXPECT_EQ(Written(r.list), expected);
}

TEST(VaultStream, VersionsZeroToTwoAndAnyByteFourReadAlike) {
  // Versions 0 to 2 are accepted, unlike 3 and 255 in the error table. Byte 4 is not checked at
  // all.
  for (unsigned char version : {0, 1, 2}) {
    for (unsigned char byte4 : {0x20, 0x00, 0x46, 0xFF}) {
      Bytes in = kWorkedExample;
      in[3] = version;
      in[4] = byte4;
      const ReadResult r = Read(in);
      EXPECT_FALSE(r.error) << int{version} << " " << int{byte4};
      ASSERT_EQ(r.list.size(), 1u);
      EXPECT_EQ(r.list.entry(0), ExampleEntry());
    }
  }
}

TEST(VaultStream, RowCountDecidesHowManyRowsAreRead) {
  const Bytes row1 = RowChunk({"", "Gmail", "ana", "", "", "05/03/2024", "", "", ""}, 2);
  const Bytes row2 = RowChunk({"", "Wifi", "", "", "", "", "", "", ""}, 30);
  struct Case {
    uint32_t count;
    std::size_t rows;
  };
  // Reading stops at whichever comes first: the row count, or data ending cleanly on a row
  // boundary. A count of 5 or 0xFFFFFFFF with two rows reads two rows without error, while a count
  // of 0 reads neither.
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{5, 2}, Case{0xFFFFFFFF, 2}}) {
    const ReadResult r = Read(Cat({Header(c.count), row1, row2}));
    EXPECT_FALSE(r.error) << c.count;
    EXPECT_EQ(r.list.size(), c.rows) << c.count;
  }
}

TEST(VaultStream, ExtraBytesAtTheEndOfARecordAreSkipped) {
  const std::vector<std::string> texts = {"", "Gmail", "ana", "", "", "05/03/2024", "", "", ""};
  const Bytes padded = Chunk(
      1, Cat({Chunk(2, StructureBody(0x81)), Chunk(4, Cat({RecordBody(texts, 2), Str("junk!")}))}));
  const Bytes next = RowChunk({"", "Wifi", "", "", "", "", "", "", ""}, 30);
  const ReadResult r = Read(Cat({Header(2), padded, next}));
  ASSERT_FALSE(r.error);
  ASSERT_EQ(r.list.size(), 2u);
  EXPECT_EQ(r.list.entry(0), ExampleEntry());
  EXPECT_EQ(r.list.entry(1).servicio, "Wifi");
  EXPECT_EQ(r.list.entry(1).imagen, 30);
}

TEST(VaultStream, ChunksOfUnknownTypeAreSkippedBySize) {
  const std::vector<std::string> texts = {"", "Gmail", "ana", "", "", "05/03/2024", "", "", ""};
  // -1 is included so that a negative type is also treated as unknown.
  for (int32_t type : {0, 5, 99, -1}) {
    // One unknown chunk comes before the known ones with a body, and one after them with none.
    const Bytes row = Chunk(1, Cat({Chunk(type, Str("ignored")), Chunk(2, StructureBody(0x81)),
                                    Chunk(4, RecordBody(texts, 2)), Chunk(type, {})}));
    const ReadResult r = Read(Cat({Header(1), row}));
    EXPECT_FALSE(r.error) << type;
    ASSERT_EQ(r.list.size(), 1u);
    EXPECT_EQ(r.list.entry(0), ExampleEntry());
  }
}

TEST(VaultStream, RowWithoutRecordOrStructureIsAFreshRow) {
  const ReadResult r =
      Read(Cat({Header(2), Chunk(1, {}), Chunk(1, Chunk(2, StructureBody(0x0101)))}));
  ASSERT_FALSE(r.error);
  ASSERT_EQ(r.list.size(), 2u);
  EXPECT_EQ(r.list.entry(0), TData{});
  EXPECT_FALSE(r.list.row(0).hidden);
  EXPECT_EQ(r.list.row(0).layout, RowLayout{});
  EXPECT_EQ(r.list.entry(1), TData{});
  EXPECT_TRUE(r.list.row(1).hidden);
  EXPECT_TRUE(r.list.row(1).selected);
}

TEST(VaultStream, NonPositiveRecordAndOtherSizesAreSteppedOverWithoutGoingBack) {
  // After each header with a size of 0 or less the reader goes on right
  // behind that header: a negative size never sends it back.
  const std::vector<std::string> texts = {"", "Gmail", "ana", "", "", "05/03/2024", "", "", ""};
  // INT32_MIN is the extreme case. It must be handled like 0, the reader resuming right behind the
  // 8-byte header.
  for (int32_t size : {0, -1, -8, INT32_MIN}) {
    // Record, caption and unknown chunks each declare a non-positive size with no body, ahead of
    // the real structure and record.
    const Bytes row = Chunk(
        1, Cat({ChunkWithSize(4, size, {}), ChunkWithSize(3, size, {}), ChunkWithSize(77, size, {}),
                Chunk(2, StructureBody(0x81)), Chunk(4, RecordBody(texts, 2))}));
    const ReadResult r = Read(Cat({Header(1), row}));
    EXPECT_FALSE(r.error) << size;
    ASSERT_EQ(r.list.size(), 1u);
    EXPECT_EQ(r.list.entry(0), ExampleEntry());
  }
}

// ---- Errors ----

TEST(VaultStream, EachFaultEndsWithItsMessageAndKeepsTheRowsReadSoFar) {
  const std::vector<std::string> texts = {"", "Gmail", "ana", "", "", "05/03/2024", "", "", ""};
  const Bytes good_row = RowChunk(texts, 2);
  const Bytes structure = Chunk(2, StructureBody(0x81));
  const Bytes record = Chunk(4, RecordBody(texts, 2));
  auto row_of = [](int32_t size, const Bytes& body) { return ChunkWithSize(1, size, body); };
  // Structure chunk 25 bytes plus record chunk 66 bytes gives 91, the exact row body size.
  const int32_t good_size = static_cast<int32_t>(structure.size() + record.size());
  struct Case {
    const char* name;
    Bytes bytes;
    const char* message;
    std::size_t rows;
  };
  // The anchor cases show that a row is counted as begun, and kept, even when the chunk in its
  // place is not type 1. In "row size too large" the 8 extra bytes take in the next row's chunk
  // header. Both signature cases show the format checks running before the version check. A size
  // past the data gives a read error rather than kUnexpectedEnd.
  const Case cases[] = {
      {"no bytes", {}, kNotEnoughData, 0},
      {"five bytes", {0x45, 0x56, 0x54, 0x02, 0x20}, kNotEnoughData, 0},
      {"byte 0", Cat({{0x46, 0x56, 0x54, 0x02, 0x20, 0x46}, Le32(0)}), kWrongFormat, 0},
      {"byte 1", Cat({{0x45, 0x55, 0x54, 0x02, 0x20, 0x46}, Le32(0)}), kWrongFormat, 0},
      {"byte 2", Cat({{0x45, 0x56, 0x74, 0x02, 0x20, 0x46}, Le32(0)}), kWrongFormat, 0},
      {"byte 5", Cat({{0x45, 0x56, 0x54, 0x02, 0x20, 0x66}, Le32(0)}), kWrongFormat, 0},
      {"signature only", {0x45, 0x56, 0x54, 0x02, 0x20, 0x46}, kReadError, 0},
      {"version 3", Header(0, 3), kUnknownVersion, 0},
      {"version 255", Cat({Header(1, 255), good_row}), kUnknownVersion, 0},
      {"wrong and unknown version", {0x45, 0x56, 0x00, 0x09, 0x20, 0x46}, kWrongFormat, 0},
      {"count cut short", {0x45, 0x56, 0x54, 0x02, 0x20, 0x46, 0x01, 0x00, 0x00}, kReadError, 0},
      {"anchor missing", Cat({Header(1), structure}), kAnchorMissing, 1},
      {"second anchor missing", Cat({Header(2), good_row, record}), kAnchorMissing, 2},
      {"row size too small", Cat({Header(1), row_of(good_size - 1, Cat({structure, record}))}),
       kUnexpectedEnd, 1},
      {"row size too large",
       Cat({Header(2), row_of(good_size + 8, Cat({structure, record})), good_row}), kUnexpectedEnd,
       1},
      {"row size negative", Cat({Header(1), row_of(-1, Cat({structure, record}))}), kUnexpectedEnd,
       1},
      {"row size past the end", Cat({Header(1), row_of(good_size + 100, Cat({structure, record}))}),
       kReadError, 1},
      {"caption past the end",
       Cat({Header(1),
            row_of(good_size + 8 + 50, Cat({structure, record, ChunkWithSize(3, 50, Str("Nº"))}))}),
       kReadError, 1},
      {"unknown chunk past the end", Cat({Header(1), row_of(16, ChunkWithSize(9, 8, {1, 2}))}),
       kReadError, 1},
      {"structure cut short", Cat({Header(1), row_of(25, Cat({Chunk(2, {0, 0, 0, 0, 30, 0})}))}),
       kReadError, 1},
      {"chunk header cut short", Cat({Header(1), row_of(good_size, Cat({structure, {4, 0, 0}}))}),
       kReadError, 1},
      {"trailing bytes where a row should be", Cat({Header(2), good_row, {1, 0, 0}}), kReadError,
       2},
  };
  for (const Case& c : cases) {
    const ReadResult r = Read(c.bytes);
    // value_or turns a missing error into text that matches no message, so an unexpected success
    // fails with a readable difference.
    EXPECT_EQ(r.error.value_or("no error"), c.message) << c.name;
    EXPECT_EQ(r.list.size(), c.rows) << c.name;
  }
}

TEST(VaultStream, DamagedTextLengthsStopTheReadAndKeepTheFieldsBeforeThem) {
  const Bytes structure = Chunk(2, StructureBody(0x81));
  // columna0 "", servicio "Gmail", then a usuario length that cannot be honoured.
  const Bytes start = Cat({Le32(0), Le32(5), Str("Gmail")});
  // Three usuario bytes, then six zero lengths for the remaining texts and a zero imagen: 3 + 28
  // bytes.
  const Bytes rest_of_record = Cat({Str("ana"), Bytes(6 * 4 + 4, 0)});
  struct Case {
    const char* name;
    Bytes record_chunk;
  };
  // In the third case the chunk declares 18 bytes, but usuario's text would end at byte 20 of the
  // body (13 + 4 + 3). In the fourth, the 41 declared bytes (13 + 4 + 24) end just before imagen.
  const Case cases[] = {
      {"negative length", Chunk(4, Cat({start, Le32(0xFFFFFFFF), rest_of_record}))},
      {"length of 2 GiB - 1", Chunk(4, Cat({start, Le32(0x7FFFFFFF), rest_of_record}))},
      // The text would fit in the data but runs past its record chunk.
      {"past the record chunk", Cat({ChunkWithSize(4, 18, Cat({start, Le32(3)})), rest_of_record})},
      {"record cut before imagen",
       ChunkWithSize(4, 36 + 5, Cat({start, Le32(0), Bytes(6 * 4, 0), Le32(2)}))},
  };
  for (const Case& c : cases) {
    const Bytes row = Chunk(1, Cat({structure, c.record_chunk}));
    // A valid second row follows, and a single kept row shows that reading stops at the damage
    // instead of skipping on.
    const ReadResult r = Read(Cat({Header(2), row, ExampleRow()}));
    EXPECT_EQ(r.error.value_or("no error"), kReadError) << c.name;
    ASSERT_EQ(r.list.size(), 1u) << c.name;
    // servicio, read before the bad length, is kept; usuario and imagen keep their defaults.
    EXPECT_EQ(r.list.entry(0).servicio, "Gmail") << c.name;
    EXPECT_EQ(r.list.entry(0).usuario, "") << c.name;
    EXPECT_EQ(r.list.entry(0).imagen, 0) << c.name;
  }
}

// Every prefix of a valid three-row stream: cut on a row boundary it is a
// shorter valid stream; cut inside a row it ends with a read error and keeps
// the rows before plus the one that was being read.
TEST(VaultStream, EveryPrefixOfAValidStreamEndsCleanly) {
  const std::vector<std::vector<std::string>> texts = {
      {"", "Gmail", "ana", "", "", "05/03/2024", "", "", ""},
      {"Nº", "Banco", "ana.p", "ana@x.es", "s3cr3t", "01/01/2020", "nota\nlarga", "¿Color?",
       "Azul"},
      {"", "", "", "", "", "", "", "", ""},
  };
  const std::vector<int32_t> images = {2, 30, 0};
  Bytes stream = Header(3);
  // boundaries[k] is the stream length holding exactly k whole rows; boundaries[0] is the bare
  // 10-byte header.
  std::vector<std::size_t> boundaries = {stream.size()};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    stream = Cat({stream, RowChunk(texts[i], images[i])});
    boundaries.push_back(stream.size());
  }
  auto entry_of = [&](std::size_t i) { return Entry(texts[i], images[i]); };

  for (std::size_t length = 0; length <= stream.size(); ++length) {
    const ReadResult r = Read(Bytes(stream.begin(), stream.begin() + length));
    std::size_t whole_rows = 0;
    bool on_boundary = false;
    // whole_rows becomes the largest k whose boundary fits in the cut. For example, a cut one byte
    // into the second row gives 1.
    for (std::size_t k = 0; k < boundaries.size(); ++k) {
      if (boundaries[k] <= length) whole_rows = k;
      if (boundaries[k] == length) on_boundary = true;
    }
    // Under six bytes even the signature is incomplete. From six to nine the signature is whole
    // but the row count is cut.
    if (length < 6) {
      EXPECT_EQ(r.error.value_or(""), kNotEnoughData) << length;
      EXPECT_TRUE(r.list.empty());
      continue;
    }
    if (length < 10) {
      EXPECT_EQ(r.error.value_or(""), kReadError) << length;
      EXPECT_TRUE(r.list.empty());
      continue;
    }
    if (on_boundary) {
      EXPECT_FALSE(r.error) << length;
      ASSERT_EQ(r.list.size(), whole_rows) << length;
    } else {
      EXPECT_EQ(r.error.value_or(""), kReadError) << length;
      // The row being read is kept too, even when the cut falls inside its chunk header.
      ASSERT_EQ(r.list.size(), whole_rows + 1) << length;
      // The cut row holds each field either whole or not at all.
      const TData full = entry_of(whole_rows);
      const TData& part = r.list.entry(whole_rows);
      for (int k = 0; k < kTextFieldCount; ++k)
        EXPECT_TRUE(TextField(part, k).empty() || TextField(part, k) == TextField(full, k))
            << length;
      EXPECT_TRUE(part.imagen == 0 || part.imagen == full.imagen) << length;
    }
    for (std::size_t i = 0; i < whole_rows; ++i) EXPECT_EQ(r.list.entry(i), entry_of(i)) << length;
  }
}

// A stream of a few megabytes, as the open path reads it: the rows are those
// written, the search copy follows them, and the plaintext behind the reader
// has left memory by the time it is done (asked of the kernel with mincore).
TEST(VaultStream, TheOpenPathsReaderHandsBackThePlaintextItHasRead) {
  EntryList written;
  // 20000 rows with comments of up to 199 bytes push the stream past 4 MiB, many times the
  // reader's 256 KiB step.
  for (int i = 0; i < 20000; ++i) {
    TData d;
    d.servicio = "Servicio " + std::to_string(i);
    d.email = "usuario" + std::to_string(i) + "@correo.example";
    d.comentarios = std::string(static_cast<std::size_t>(i % 200), 'c');
    d.imagen = i % 31;
    // Every third row is selected and every fifth hidden, so the flags vary throughout the stream.
    written.Append(d, RowLayout{}, i % 3 == 0, i % 5 == 0);
  }
  const Bytes stream = Written(written);
  ASSERT_GT(stream.size(), 4u << 20);
  SecretPages pages(stream.size());
  std::memcpy(pages.data(), stream.data(), stream.size());

  EntryList list;
  ReadVaultStreamConsuming(pages, list);
  ASSERT_TRUE(SameRows(list, written));
  // The query is upper case while the stored emails are lower case, so one visible match requires
  // matching that ignores case. 19999 is not a multiple of 5, so that row was not written hidden.
  list.ApplyFilter(FilterField::kEmail, "USUARIO19999@");
  EXPECT_EQ(list.VisibleCount(), 1u);
  EXPECT_FALSE(list.row(19999).hidden);

  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  // Rounds up, so a partial last page gets its own entry in the vector mincore fills.
  const std::size_t pages_in = (pages.size() + page - 1) / page;
  std::vector<unsigned char> resident(pages_in);
  ASSERT_EQ(::mincore(pages.data(), pages.size(), resident.data()), 0);
  // Bit 0 of each mincore entry reports whether that page is resident.
  const auto kept =
      std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; });
  // What is left is less than one step of the reader (256 KiB), whatever the page size.
  EXPECT_LT(static_cast<std::size_t>(kept) * page, (256u << 10) + 2 * page);
}

// ---- Child rows: read as laid out, then dropped ----

TEST(VaultStream, ChildRowsAreReadAndDropped) {
  const std::vector<std::string> child_texts = {"", "Hijo", "", "", "", "", "", "", ""};
  const Bytes child = RowChunk(child_texts, 5, 0x0101);  // hidden and selected
  const std::vector<std::string> texts = {"", "Gmail", "ana", "", "", "05/03/2024", "", "", ""};
  // The children follow the structure's fixed part inside its chunk.
  const Bytes structure = Chunk(2, Cat({StructureBody(0x81, 30, 50, 0, 0, 2), child, child}));
  const Bytes parent = Chunk(1, Cat({structure, Chunk(4, RecordBody(texts, 2))}));
  // The second top-level row shows that the reader is back at the top level once the two children
  // have been read.
  const ReadResult r = Read(Cat({Header(2), parent, ExampleRow()}));
  ASSERT_FALSE(r.error);
  ASSERT_EQ(r.list.size(), 2u);
  EXPECT_EQ(r.list.entry(0), ExampleEntry());
  EXPECT_FALSE(r.list.row(0).hidden);  // the children's flags are not the parent's
  EXPECT_FALSE(r.list.row(0).selected);
  EXPECT_EQ(r.list.entry(1), ExampleEntry());
}

TEST(VaultStream, DamagedChildRowsEndTheReadWithTheParentKept) {
  const std::vector<std::string> texts = {"", "Gmail", "ana", "", "", "05/03/2024", "", "", ""};
  const Bytes record = Chunk(4, RecordBody(texts, 2));
  struct Case {
    const char* name;
    Bytes structure;
    const char* message;
  };
  const Case cases[] = {
      {"four billion children, none there", Chunk(2, StructureBody(0x81, 30, 50, 0, 0, 0xFFFFFFFF)),
       kAnchorMissing},  // the record chunk stands where the first child should
      {"child without anchor", Chunk(2, Cat({StructureBody(0x81, 30, 50, 0, 0, 1), record})),
       kAnchorMissing},
      {"child with a bad record",
       Chunk(2,
             Cat({StructureBody(0x81, 30, 50, 0, 0, 1), Chunk(1, ChunkWithSize(4, 4, Le32(100)))})),
       kReadError},
  };
  for (const Case& c : cases) {
    const Bytes parent = Chunk(1, Cat({c.structure, record}));
    const ReadResult r = Read(Cat({Header(1), parent}));
    EXPECT_EQ(r.error.value_or("no error"), c.message) << c.name;
    EXPECT_EQ(r.list.size(), 1u) << c.name;
  }
}

TEST(VaultStream, DeeplyNestedChildRowsDoNotExhaustTheStack) {
  // Each level is a row chunk holding a structure chunk with one child, the
  // next level; a recursive reader would need hundreds of thousands of frames.
  constexpr std::size_t kDepth = 300000;
  constexpr std::size_t kLevelSize = 8 + 8 + 17;  // row header, structure header and fixed part
  const Bytes level_template =
      Cat({Le32(1), Le32(0), Le32(2), Le32(17), StructureBody(0x81, 30, 50, 0, 0, 1)});
  Bytes stream = Header(1);
  for (std::size_t level = 0; level < kDepth; ++level) {
    Bytes head = level_template;
    // Each row's size covers its structure chunk and every level below it. For the deepest level
    // (kDepth - level = 1) that is 33 - 8 = 25, the structure header and fixed part.
    const Bytes body = Le32(static_cast<uint32_t>((kDepth - level) * kLevelSize - 8));
    // Offset 4 is the row chunk's size field.
    std::copy(body.begin(), body.end(), head.begin() + 4);
    // Offset 16 is the low byte of the structure's child count, which is 1 in the template.
    if (level + 1 == kDepth) head[16] = 0;  // the deepest row has no child
    stream.insert(stream.end(), head.begin(), head.end());
  }
  // The stream is 10 + 300000 x 33, about 9.9 million bytes.
  ReadResult r = Read(stream);
  EXPECT_FALSE(r.error);
  EXPECT_EQ(r.list.size(), 1u);

  // Dropping 3 bytes cuts into the deepest structure's fixed part.
  stream.resize(stream.size() - 3);  // and cut short at the bottom
  r = Read(stream);
  EXPECT_EQ(r.error.value_or(""), kReadError);
  // Only the top-level row is listed, because nested rows are dropped.
  EXPECT_EQ(r.list.size(), 1u);
}

// ---- Writing limits ----

TEST(VaultStream, ARowTooLargeForItsSizeFieldIsRefusedNotWrittenWrong) {
  TData d;
  try {
    // columna0 is stored twice, in the record and the caption: 2 x 1 GiB
    // overflows the row's signed 32-bit size.
    d.columna0.assign(std::size_t{1} << 30, 'x');
  } catch (const std::bad_alloc&) {
    // The test is skipped, not failed, when the allocation itself is refused.
    GTEST_SKIP() << "not enough memory for a 1 GiB text";
  }
  EntryList list;
  list.Append(std::move(d));
  // The writer must throw std::length_error for a row whose size cannot be stored, rather than
  // return a stream.
  EXPECT_THROW(WriteVaultStream(list), std::length_error);
}

}  // namespace
}  // namespace pivra
