#include "vault/vault_stream.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "vault/byte_reader.h"
#include "vault/vault_stream_pages.h"

namespace pivra {

// The reader's door into the list's row-by-row loading: rows are filled where
// they lie in the list instead of being built aside and moved in.
class StreamRowFiller {
 public:
  static EntryList::Row& Start(EntryList& list) { return list.AppendBlankRow(); }
  static void Finish(EntryList& list) { list.IndexLastRow(); }
  static void Abandon(EntryList& list) noexcept { list.DropLastRow(); }
  static void Begin(EntryList& list) noexcept { list.ClearQuietly(); }
  // Tells the list's listeners of the rows read, however the read ended.
  static void End(EntryList& list) {
    list.TellListeners([&list](EntryListListener& l) { l.RowsReplaced(list); });
  }
};

namespace {

// "EVT", format version 2, a space, "F".
constexpr std::array<unsigned char, 6> kSignature = {0x45, 0x56, 0x54, 0x02, 0x20, 0x46};
constexpr std::size_t kVersionByte = 3;
constexpr unsigned kNewestVersion = 2;

constexpr int32_t kRowChunk = 1;
constexpr int32_t kStructureChunk = 2;
constexpr int32_t kCaptionChunk = 3;
constexpr int32_t kRecordChunk = 4;

constexpr std::size_t kChunkHeaderSize = 8;
constexpr std::size_t kStructureFixedSize = 17;
// Nine text lengths and the icon index.
constexpr std::size_t kRecordFixedSize = kTextFieldCount * 4 + 4;
// The smallest row this program writes: row, structure and record chunks with
// every text empty. Used only to size a reservation from the bytes present.
constexpr std::size_t kSmallestWrittenRow =
    3 * kChunkHeaderSize + kStructureFixedSize + kRecordFixedSize;

constexpr uint16_t kFlagInitialized = 1u << 0;
constexpr uint16_t kFlagVisible = 1u << 7;
constexpr uint16_t kFlagSelected = 1u << 8;

constexpr char kNotEnoughData[] = "Unable to load tree structure, not enough data available.";
constexpr char kWrongFormat[] = "Unable to load tree structure, the format is wrong.";
constexpr char kUnknownVersion[] = "Unable to load tree structure, the version is unknown.";
constexpr char kReadError[] = "Stream read error";
constexpr char kAnchorMissing[] = "Stream data corrupt. A node's anchor chunk is missing.";
constexpr char kUnexpectedEnd[] = "Stream data corrupt. Unexpected data after node's end position.";

// ---- Writing ----

class StreamWriter {
 public:
  explicit StreamWriter(std::size_t exact_size) { out_.reserve(exact_size); }

  void Bytes(const unsigned char* p, std::size_t n) { out_.insert(out_.end(), p, p + n); }
  void Text(const std::string& s) {
    Bytes(reinterpret_cast<const unsigned char*>(s.data()), s.size());
  }
  void U8(uint8_t v) { out_.push_back(v); }
  void Zeros(std::size_t n) { out_.resize(out_.size() + n, 0); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void ChunkHeader(int32_t type, std::size_t size) {
    I32(type);
    I32(static_cast<int32_t>(size));
  }

  SecretBytes Take() { return std::move(out_); }

 private:
  SecretBytes out_;
};

struct RowSizes {
  std::size_t record = 0;   // record chunk body
  std::size_t caption = 0;  // whole caption chunk, 0 when none is written
  std::size_t body = 0;     // row chunk body
};

RowSizes SizesOf(const TData& d) {
  RowSizes sizes;
  sizes.record = kRecordFixedSize;
  for (int k = 0; k < kTextFieldCount; ++k) sizes.record += TextField(d, k).size();
  if (!d.columna0.empty()) sizes.caption = kChunkHeaderSize + d.columna0.size();
  sizes.body =
      kChunkHeaderSize + kStructureFixedSize + kChunkHeaderSize + sizes.record + sizes.caption;
  // Every chunk size is a signed 32-bit field; a larger row cannot be stored
  // without corrupting the vault, so it is refused rather than written wrong.
  if (sizes.body > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
    throw std::length_error("Una entrada es demasiado grande para guardarla en la bóveda.");
  return sizes;
}

void WriteRow(StreamWriter& w, const EntryList::Row& row, const RowSizes& sizes) {
  w.ChunkHeader(kRowChunk, sizes.body);

  w.ChunkHeader(kStructureChunk, kStructureFixedSize);
  uint16_t flags = kFlagInitialized;
  if (!row.hidden) flags |= kFlagVisible;
  if (row.selected) flags |= kFlagSelected;
  w.U32(0);  // child count: the list is flat
  w.U32(row.layout.height);
  w.U16(flags);
  w.U8(row.layout.alignment);
  w.U8(row.layout.check_state);
  w.U8(row.layout.check_type);
  w.U32(0);  // reserved

  w.ChunkHeader(kRecordChunk, sizes.record);
  for (int k = 0; k < kTextFieldCount; ++k) {
    const std::string& text = TextField(row.data, k);
    w.I32(static_cast<int32_t>(text.size()));
    w.Text(text);
  }
  w.I32(row.data.imagen);

  if (sizes.caption != 0) {
    w.ChunkHeader(kCaptionChunk, row.data.columna0.size());
    w.Text(row.data.columna0);
  }
}

// ---- Reading ----

[[noreturn]] void Fail(const char* message) {
  throw VaultStreamError(message);
}

void Need(bool read_ok) {
  if (!read_ok) Fail(kReadError);
}

struct ChunkHeader {
  int32_t type = 0;
  int32_t size = 0;
  // A negative size never moves the reader back: it counts as an empty body.
  std::size_t body_size() const { return size > 0 ? static_cast<std::size_t>(size) : 0; }
};

ChunkHeader ReadChunkHeader(ByteReader& in) {
  ChunkHeader h;
  Need(in.ReadI32(h.type));
  Need(in.ReadI32(h.size));
  return h;
}

// A top-level row being read: its record and layout go straight into the
// list's row; its flags are kept aside until the row is done.
struct ReadRow {
  EntryList::Row& target;
  uint16_t flags = kFlagInitialized | kFlagVisible;
};

// A text that does not fit where the string is gets a buffer of exactly its
// size: assigning would round it up to twice the string's inline capacity.
void SetText(std::string& field, std::span<const unsigned char> text) {
  const char* p = reinterpret_cast<const char*>(text.data());
  if (text.size() <= field.capacity()) {
    field.assign(p, text.size());
  } else {
    field = std::string(p, text.size());
  }
}

// Fills the record from a record chunk's body. Every length must fit in what
// is left of the body, so a damaged length neither allocates nor reads on.
void ReadRecord(std::span<const unsigned char> body, TData& d) {
  ByteReader in(body);
  for (int k = 0; k < kTextFieldCount; ++k) {
    int32_t length = 0;
    Need(in.ReadI32(length));
    if (length < 0) Fail(kReadError);
    std::span<const unsigned char> text;
    Need(in.ReadBytes(static_cast<std::size_t>(length), text));
    SetText(TextField(d, k), text);
  }
  Need(in.ReadI32(d.imagen));
}

// A row chunk being read. Child rows are read the same way but into a scratch
// row that is dropped: the list is flat.
struct OpenRow {
  int64_t end = 0;  // may lie before the body when the size is negative
  uint32_t children_left = 0;
  bool is_top = false;
};

OpenRow ReadAnchor(ByteReader& in, bool is_top) {
  const ChunkHeader h = ReadChunkHeader(in);
  if (h.type != kRowChunk) Fail(kAnchorMissing);
  return OpenRow{static_cast<int64_t>(in.position()) + h.size, 0, is_top};
}

void ReadStructure(ByteReader& in, OpenRow& open, ReadRow& row) {
  uint32_t child_count = 0;
  uint32_t height = 0;
  uint16_t flags = 0;
  uint8_t alignment = 0;
  uint8_t check_state = 0;
  uint8_t check_type = 0;
  Need(in.ReadU32(child_count));
  Need(in.ReadU32(height));
  Need(in.ReadU16(flags));
  Need(in.ReadU8(alignment));
  Need(in.ReadU8(check_state));
  Need(in.ReadU8(check_type));
  Need(in.Skip(4));  // reserved
  open.children_left = child_count;
  if (!open.is_top) return;
  row.flags = flags;
  row.target.layout = RowLayout{static_cast<uint16_t>(height), alignment, check_state, check_type};
}

// One chunk inside a row chunk, handled by its type.
void ReadInnerChunk(ByteReader& in, std::span<const unsigned char> bytes, OpenRow& open,
                    ReadRow& row, TData& scratch) {
  const ChunkHeader h = ReadChunkHeader(in);
  switch (h.type) {
    case kStructureChunk:
      ReadStructure(in, open, row);  // its size is not consulted
      return;
    case kRecordChunk: {
      if (h.size <= 0) return;
      // The record is read from its own body only; then the reader goes to the
      // body's end whatever the record took.
      const std::size_t start = in.position();
      const std::size_t available = std::min(h.body_size(), in.remaining());
      ReadRecord(bytes.subspan(start, available), open.is_top ? row.target.data : scratch);
      Need(in.SeekTo(start + h.body_size()));
      return;
    }
    default:  // caption (dropped: the record carries columna0) or unknown
      Need(in.Skip(h.body_size()));
      return;
  }
}

// Reads one top-level row chunk with everything nested in it, without
// recursion, so deep nesting in damaged data cannot exhaust the stack. The
// stack of open rows and the record for child rows are kept from row to row.
class RowChunkReader {
 public:
  void Read(ByteReader& in, std::span<const unsigned char> bytes, ReadRow& row) {
    open_.clear();
    open_.push_back(ReadAnchor(in, true));
    while (!open_.empty()) {
      OpenRow& current = open_.back();
      if (current.children_left > 0) {
        --current.children_left;
        open_.push_back(ReadAnchor(in, false));
      } else if (static_cast<int64_t>(in.position()) < current.end) {
        ReadInnerChunk(in, bytes, current, row, scratch_);
      } else {
        if (static_cast<int64_t>(in.position()) != current.end) Fail(kUnexpectedEnd);
        open_.pop_back();
      }
    }
  }

 private:
  std::vector<OpenRow> open_;
  TData scratch_;  // child rows are read into it and dropped
};

// A row read whole, or as far as an error let it: it takes its flags and the
// list makes its search copy.
void FinishRow(EntryList& list, ReadRow& row) {
  row.target.selected = (row.flags & kFlagSelected) != 0;
  row.target.hidden = (row.flags & kFlagVisible) == 0;
  StreamRowFiller::Finish(list);
}

void CheckSignature(ByteReader& in) {
  std::span<const unsigned char> head;
  if (!in.ReadBytes(kSignature.size(), head)) Fail(kNotEnoughData);
  for (std::size_t i : {0, 1, 2, 5})
    if (head[i] != kSignature[i]) Fail(kWrongFormat);
  if (head[kVersionByte] > kNewestVersion) Fail(kUnknownVersion);
}

template <class RowDone>
void ReadRows(std::span<const unsigned char> bytes, EntryList& list, RowDone row_done) {
  ByteReader in(bytes);
  CheckSignature(in);
  uint32_t row_count = 0;
  Need(in.ReadU32(row_count));
  // The count is untrusted: reserve only what the bytes present could hold.
  list.Reserve(std::min<std::size_t>(row_count, in.remaining() / kSmallestWrittenRow));
  RowChunkReader reader;
  while (in.remaining() > 0 && row_count > 0) {
    --row_count;
    ReadRow row{StreamRowFiller::Start(list)};
    try {
      reader.Read(in, bytes, row);
    } catch (const VaultStreamError&) {
      FinishRow(list, row);  // the row being read stays, as far as it got
      throw;
    } catch (...) {
      StreamRowFiller::Abandon(list);
      throw;
    }
    FinishRow(list, row);
    row_done(in.position());
  }
}

// The reader proper. `row_done(position)` is told after each row that no byte
// before `position` will be read again. The list's listeners are told once,
// when the read has ended, however it ended.
template <class RowDone>
void ReadStream(std::span<const unsigned char> bytes, EntryList& list, RowDone row_done) {
  StreamRowFiller::Begin(list);
  try {
    ReadRows(bytes, list, row_done);
  } catch (...) {
    StreamRowFiller::End(list);
    throw;
  }
  StreamRowFiller::End(list);
}

}  // namespace

SecretBytes WriteVaultStream(const EntryList& list) {
  return WriteVaultStream(list, 0, 0);
}

SecretBytes WriteVaultStream(const EntryList& list, std::size_t front, std::size_t back) {
  std::vector<RowSizes> sizes;
  sizes.reserve(list.size());
  std::size_t total = kSignature.size() + 4;
  for (std::size_t i = 0; i < list.size(); ++i) {
    sizes.push_back(SizesOf(list.entry(i)));
    total += kChunkHeaderSize + sizes.back().body;
  }
  StreamWriter w(front + total + back);
  w.Zeros(front);
  w.Bytes(kSignature.data(), kSignature.size());
  w.U32(static_cast<uint32_t>(list.size()));
  for (std::size_t i = 0; i < list.size(); ++i) WriteRow(w, list.row(i), sizes[i]);
  w.Zeros(back);
  return w.Take();
}

void ReadVaultStream(std::span<const unsigned char> bytes, EntryList& list) {
  ReadStream(bytes, list, [](std::size_t) {});
}

void ReadVaultStreamConsuming(SecretPages& plain, EntryList& list) {
  ReadVaultStreamConsuming(plain, 0, plain.size(), list);
}

void ReadVaultStreamConsuming(SecretPages& pages, std::size_t offset, std::size_t length,
                              EntryList& list) {
  // Pages go back in steps rather than after every row, to keep the calls few.
  constexpr std::size_t kReleaseStep = std::size_t{256} * 1024;
  std::size_t released = 0;
  ReadStream(pages.bytes().subspan(offset, length), list, [&](std::size_t done) {
    if (done - released < kReleaseStep) return;
    pages.ReleaseFront(offset + done);
    released = done;
  });
}

}  // namespace pivra
