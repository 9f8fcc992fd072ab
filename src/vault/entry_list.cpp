#include "vault/entry_list.h"

#include <string.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace pivra {

namespace {

// The searchable texts, in the order they are tried and stored.
constexpr int kSearchFieldCount = 6;
constexpr std::string TData::*kSearchFields[kSearchFieldCount] = {
    &TData::servicio, &TData::usuario, &TData::email,
    &TData::password, &TData::creado,  &TData::comentarios,
};

// Only a to z change: accented letters and every other byte compare exactly.
// Branch-free, so that the copy made on load runs as vector code.
char AsciiUpper(char c) {
  const auto u = static_cast<unsigned char>(c);
  return static_cast<char>(u - (static_cast<unsigned char>(u - 'a') < 26 ? 'a' - 'A' : 0));
}

// AsciiUpper on eight bytes at once. A byte's top bit marks it: set when its
// low seven bits are 'a' or above, cleared when above 'z' or when the byte
// itself has its top bit set (not ASCII); the mark moved down to 0x20 turns
// the letter into its capital.
uint64_t AsciiUpper8(uint64_t x) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kTops = 0x8080808080808080;
  const uint64_t low7 = x & ~kTops;
  const uint64_t from_a = low7 + (0x80 - 'a') * kOnes;
  const uint64_t above_z = low7 + (0x80 - 'z' - 1) * kOnes;
  const uint64_t is_lower = from_a & ~above_z & ~x & kTops;
  return x ^ (is_lower >> 2);
}

// ASCII-upper-cases `n` bytes where they lie, eight at a time while eight are left.
void UpperInPlace(unsigned char* p, std::size_t n) {
  for (; n >= 8; n -= 8, p += 8) {
    uint64_t word;
    memcpy(&word, p, 8);
    word = AsciiUpper8(word);
    memcpy(p, &word, 8);
  }
  for (; n > 0; --n, ++p) *p = static_cast<unsigned char>(AsciiUpper(static_cast<char>(*p)));
}

constexpr std::size_t kNone = std::string_view::npos;

// The searched fields of a filter choice, as a run [first, last) of the six.
std::pair<int, int> SearchedFields(FilterField field) {
  const int choice = static_cast<int>(field);
  if (choice == 0) return {0, kSearchFieldCount};
  if (choice >= 1 && choice <= kSearchFieldCount) return {choice - 1, choice};
  throw std::invalid_argument("unknown filter field " + std::to_string(choice));
}

// The first occurrence of `needle` at or after `from` in a long text. There
// glibc's memmem is the fastest for needles of three bytes or more, the
// memchr-driven find below that; on a short field find is always faster.
std::size_t FindFrom(std::string_view text, std::size_t from, std::string_view needle) {
  if (from > text.size()) return std::string_view::npos;
  if (needle.size() < 3) return text.find(needle, from);
  const void* hit = memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
  return hit == nullptr ? std::string_view::npos
                        : static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
}

}  // namespace

std::string_view EntryList::SearchText() const {
  return {reinterpret_cast<const char*>(search_text_.data()), search_text_.size()};
}

void EntryList::MoveSearchText(std::size_t from, std::size_t to, std::size_t length) {
  if (length != 0 && from != to)
    memmove(search_text_.data() + to, search_text_.data() + from, length);
}

std::size_t EntryList::Append(TData data, RowLayout layout, bool selected, bool hidden) {
  const std::size_t start = search_text_.size();
  search_text_.resize(start + SearchTotalOf(data));
  CopySearchText(data, start);
  try {
    spans_.push_back(SpanOf(data));
    GrowRowsIfFull();
    rows_.push_back(Row{std::move(data), selected, hidden, layout});
  } catch (...) {
    if (spans_.size() > rows_.size()) spans_.pop_back();
    search_text_.resize(start);  // wipes the copy just made
    throw;
  }
  const std::size_t row = rows_.size() - 1;
  TellListeners([this, row](EntryListListener& l) { l.RowAppended(*this, row); });
  return row;
}

EntryList::Row& EntryList::AppendBlankRow() {
  spans_.push_back(SearchSpan{});
  try {
    GrowRowsIfFull();
    return rows_.emplace_back();
  } catch (...) {
    spans_.pop_back();
    throw;
  }
}

void EntryList::IndexLastRow() {
  try {
    const TData& data = rows_.back().data;
    const std::size_t start = search_text_.size();  // the row's copy is empty so far
    search_text_.resize(start + SearchTotalOf(data));
    CopySearchText(data, start);
    spans_.back() = SpanOf(data);
  } catch (...) {
    DropLastRow();
    throw;
  }
}

void EntryList::DropLastRow() noexcept {
  WipeTexts(rows_.back().data);
  search_text_.resize(search_text_.size() - SearchTotal(rows_.size() - 1));  // never throws
  spans_.pop_back();
  rows_.pop_back();
}

// Edits are rare next to filter passes: the row's search copy is replaced in
// place and the rows after it move, keeping the buffer in row order.
void EntryList::SetEntry(std::size_t i, TData data) {
  Row& row = rows_.at(i);
  const std::size_t start = SearchStart(i);
  const std::size_t old_end = start + SearchTotal(i);
  const std::size_t new_end = start + SearchTotalOf(data);
  const std::size_t size = search_text_.size();
  if (new_end > old_end) {
    search_text_.resize(size + (new_end - old_end));
    MoveSearchText(old_end, new_end, size - old_end);
  } else if (new_end < old_end) {
    MoveSearchText(old_end, new_end, size - old_end);
    search_text_.resize(size - (old_end - new_end));  // wipes the bytes left over
  }
  CopySearchText(data, start);
  spans_[i] = SpanOf(data);
  WipeTexts(row.data);
  row.data = std::move(data);
  TellListeners([this, i](EntryListListener& l) { l.RowChanged(*this, i); });
}

EntryList::~EntryList() {
  WipeAllTexts();
}

void EntryList::WipeAllTexts() noexcept {
  for (Row& row : rows_) WipeTexts(row.data);
}

EntryList::EntryList(EntryList&& other) noexcept
    : rows_(std::move(other.rows_)),
      spans_(std::move(other.spans_)),
      search_text_(std::move(other.search_text_)) {
  other.ClearQuietly();
}

EntryList& EntryList::operator=(EntryList&& other) noexcept {
  if (this == &other) return *this;
  WipeAllTexts();
  rows_ = std::move(other.rows_);
  spans_ = std::move(other.spans_);
  search_text_ = std::move(other.search_text_);
  other.ClearQuietly();
  TellListeners([this](EntryListListener& l) { l.RowsReplaced(*this); });
  return *this;
}

void EntryList::AddListener(EntryListListener* listener) {
  listeners_.push_back(listener);
}

void EntryList::RemoveListener(EntryListListener* listener) {
  std::erase(listeners_, listener);
}

void EntryList::ClearQuietly() noexcept {
  WipeAllTexts();
  rows_.clear();
  spans_.clear();
  search_text_.clear();
}

void EntryList::Clear() {
  ClearQuietly();
  TellListeners([this](EntryListListener& l) { l.RowsReplaced(*this); });
}

void EntryList::Reserve(std::size_t rows) {
  MoveRowsTo(rows);
  spans_.reserve(rows);
}

// The vector's own growth would leave short texts (a typical password fits in
// a string's inline storage) behind in the old, freed block: grow it by hand
// and wipe what the moves left.
void EntryList::GrowRowsIfFull() {
  if (rows_.size() < rows_.capacity()) return;
  MoveRowsTo(std::max<std::size_t>(16, rows_.capacity() * 2));
}

void EntryList::MoveRowsTo(std::size_t capacity) {
  if (capacity <= rows_.capacity()) return;
  std::vector<Row> bigger;
  bigger.reserve(capacity);
  for (Row& row : rows_) bigger.push_back(std::move(row));
  WipeAllTexts();
  rows_.swap(bigger);
}

std::string EntryList::CountText() const {
  return std::to_string(rows_.size());
}

void EntryList::ShowAllRows() {
  for (Row& row : rows_) row.hidden = false;
}

void EntryList::ApplyFilter(FilterField field, std::string_view text) {
  const auto [first, last] = SearchedFields(field);  // refuses an unknown choice first
  if (text.empty()) {
    ShowAllRows();
    return;
  }
  // The filter text may be part of a password: keep its copy in wiped memory.
  std::vector<char, WipingAllocator<char>> upper(text.begin(), text.end());
  std::transform(upper.begin(), upper.end(), upper.begin(), AsciiUpper);
  const std::string_view upper_text(upper.data(), upper.size());
  if (last - first == 1) {
    FilterOneField(first, upper_text);
  } else {
    FilterAllFields(upper_text);
  }
}

std::size_t EntryList::VisibleCount() const {
  return static_cast<std::size_t>(
      std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return !r.hidden; }));
}

void EntryList::SetSelected(std::size_t i, bool selected) {
  rows_.at(i).selected = selected;
}

void EntryList::SetHidden(std::size_t i, bool hidden) {
  rows_.at(i).hidden = hidden;
}

void EntryList::DeselectHidden() {
  for (Row& row : rows_)
    if (row.hidden) row.selected = false;
}

std::optional<std::size_t> EntryList::FirstSelected() const {
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].selected) return i;
  return std::nullopt;
}

void EntryList::SelectAllVisible() {
  for (Row& row : rows_)
    if (!row.hidden) row.selected = true;
}

void EntryList::SelectNone() {
  for (Row& row : rows_) row.selected = false;
}

std::optional<std::size_t> EntryList::IndexAfterDelete(std::optional<std::size_t> row) const {
  if (!row || *row >= size() || rows_[*row].selected) return std::nullopt;
  std::size_t deleted_before = 0;
  for (std::size_t i = 0; i < *row; ++i) deleted_before += rows_[i].selected ? 1 : 0;
  return *row - deleted_before;
}

std::size_t EntryList::DeleteSelected() {
  // One pass slides the kept rows and their search text down, so deleting is
  // linear in the size of the list however many rows go.
  std::size_t kept = 0;
  std::size_t text_end = 0;
  std::size_t start = 0;
  std::vector<std::size_t> removed;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const std::size_t total = SearchTotal(i);
    const std::size_t from = start;
    start += total;
    if (rows_[i].selected) {
      WipeTexts(rows_[i].data);
      removed.push_back(i);
      continue;
    }
    MoveSearchText(from, text_end, total);
    text_end += total;
    if (kept != i) {
      rows_[kept] = std::move(rows_[i]);
      // A short text is copied, not handed over: the moved-from row still
      // holds it (all but its first byte) in its inline storage.
      WipeTexts(rows_[i].data);
      spans_[kept] = spans_[i];
    }
    ++kept;
  }
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(kept), rows_.end());
  spans_.resize(kept);
  search_text_.resize(text_end);  // wipes the bytes left over
  if (!removed.empty()) {
    TellListeners([&](EntryListListener& l) { l.RowsDeleted(*this, removed); });
  }
  return removed.size();
}

std::optional<std::size_t> EntryList::IndexAfterRemoval(std::optional<std::size_t> row,
                                                        std::span<const std::size_t> removed) {
  if (!row) return std::nullopt;
  const auto before = std::lower_bound(removed.begin(), removed.end(), *row);
  if (before != removed.end() && *before == *row) return std::nullopt;
  return *row - static_cast<std::size_t>(before - removed.begin());
}

EntryList::SearchSpan EntryList::SpanOf(const TData& d) {
  SearchSpan span;
  for (int k = 0; k < kSearchFieldCount; ++k) {
    const std::size_t length = (d.*kSearchFields[k]).size();
    span.length[k] = static_cast<uint8_t>(std::min<std::size_t>(length, SearchSpan::kLongText));
  }
  return span;
}

std::size_t EntryList::SearchTotalOf(const TData& d) {
  std::size_t total = 0;
  for (const auto field : kSearchFields) total += (d.*field).size();
  return total;
}

std::size_t EntryList::SearchLength(std::size_t i, int k) const {
  const uint8_t length = spans_[i].length[k];
  return length != SearchSpan::kLongText ? length : (rows_[i].data.*kSearchFields[k]).size();
}

std::size_t EntryList::SearchTotal(std::size_t i) const {
  std::size_t total = 0;
  for (int k = 0; k < kSearchFieldCount; ++k) total += SearchLength(i, k);
  return total;
}

// Where row i's copy starts: after every earlier row's.
std::size_t EntryList::SearchStart(std::size_t i) const {
  std::size_t start = 0;
  for (std::size_t r = 0; r < i; ++r) start += SearchTotal(r);
  return start;
}

void EntryList::CopySearchText(const TData& d, std::size_t at) {
  // The row's texts are copied first, then upper-cased in one run.
  unsigned char* const begin = search_text_.data() + at;
  unsigned char* out = begin;
  for (const auto field : kSearchFields) {
    const std::string& text = d.*field;
    if (!text.empty()) memcpy(out, text.data(), text.size());
    out += text.size();
  }
  UpperInPlace(begin, static_cast<std::size_t>(out - begin));
}

// One field: only that field's bytes of each row are searched.
void EntryList::FilterOneField(int k, std::string_view needle) {
  const std::string_view all = SearchText();
  std::size_t row_start = 0;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    std::size_t field_begin = row_start;
    for (int f = 0; f < k; ++f) field_begin += SearchLength(i, f);
    rows_[i].hidden = all.substr(field_begin, SearchLength(i, k)).find(needle) == kNone;
    row_start += SearchTotal(i);
  }
}

// "Todo": the six fields are most of the buffer, so the pass scans it once,
// forwards. `hit` is the first occurrence at or after some point no later
// than the start of the row being looked at (kNone when none is left), so a
// row that ends before it cannot match: one comparison settles most rows.
void EntryList::FilterAllFields(std::string_view needle) {
  const std::string_view all = SearchText();
  std::size_t hit = FindFrom(all, 0, needle);
  std::size_t row_start = 0;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    // Rows are far apart in memory and every one is written: ask for them early.
    if (i + 16 < rows_.size()) __builtin_prefetch(&rows_[i + 16].hidden, 1);
    const std::size_t row_end = row_start + SearchTotal(i);
    rows_[i].hidden = hit >= row_end || !FieldHoldsHit(i, row_start, all, needle, hit);
    row_start = row_end;
  }
}

// Whether one of row i's fields holds an occurrence, moving `hit` on as
// needed. A hit that runs past its field's end runs into the next field, so
// it is no match there.
bool EntryList::FieldHoldsHit(std::size_t i, std::size_t field_begin, std::string_view all,
                              std::string_view needle, std::size_t& hit) const {
  for (int k = 0; k < kSearchFieldCount; ++k) {
    const std::size_t field_end = field_begin + SearchLength(i, k);
    if (hit < field_begin) hit = FindFrom(all, field_begin, needle);
    if (hit == kNone) return false;  // none left anywhere
    if (hit + needle.size() <= field_end) return true;
    field_begin = field_end;
  }
  return false;
}

}  // namespace pivra
