#include "vault/entry_list.h"

#include <string.h>

#include <algorithm>
#include <limits>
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

std::size_t EntryList::SearchSpan::total() const {
  std::size_t sum = 0;
  for (uint32_t l : length) sum += l;
  return sum;
}

std::size_t EntryList::Append(TData data, RowLayout layout, bool selected, bool hidden) {
  SearchSpan span = MeasureSearchText(data);
  span.start = search_text_.size();
  search_text_.resize(span.start + span.total());
  CopySearchText(data, span.start);
  try {
    spans_.push_back(span);
    rows_.push_back(Row{std::move(data), selected, hidden, layout});
  } catch (...) {
    if (spans_.size() > rows_.size()) spans_.pop_back();
    search_text_.resize(span.start);  // wipes the copy just made
    throw;
  }
  return rows_.size() - 1;
}

EntryList::Row& EntryList::AppendBlankRow() {
  SearchSpan span;
  span.start = search_text_.size();
  spans_.push_back(span);
  try {
    return rows_.emplace_back();
  } catch (...) {
    spans_.pop_back();
    throw;
  }
}

void EntryList::IndexLastRow() {
  try {
    SearchSpan span = MeasureSearchText(rows_.back().data);
    span.start = spans_.back().start;
    search_text_.resize(span.start + span.total());
    CopySearchText(rows_.back().data, span.start);
    spans_.back() = span;
  } catch (...) {
    DropLastRow();
    throw;
  }
}

void EntryList::DropLastRow() noexcept {
  search_text_.resize(spans_.back().start);  // shrinking never throws
  spans_.pop_back();
  rows_.pop_back();
}

// Edits are rare next to filter passes: the row's search copy is replaced in
// place and the rows after it move, keeping the buffer in row order.
void EntryList::SetEntry(std::size_t i, TData data) {
  Row& row = rows_.at(i);
  SearchSpan span = MeasureSearchText(data);
  span.start = spans_[i].start;
  const std::size_t old_end = span.start + spans_[i].total();
  const std::size_t new_end = span.start + span.total();
  const std::size_t size = search_text_.size();
  if (new_end > old_end) {
    search_text_.resize(size + (new_end - old_end));
    MoveSearchText(old_end, new_end, size - old_end);
  } else if (new_end < old_end) {
    MoveSearchText(old_end, new_end, size - old_end);
    search_text_.resize(size - (old_end - new_end));  // wipes the bytes left over
  }
  CopySearchText(data, span.start);
  spans_[i] = span;
  for (std::size_t k = i + 1; k < spans_.size(); ++k)
    spans_[k].start = spans_[k].start + new_end - old_end;
  row.data = std::move(data);
}

void EntryList::Clear() {
  rows_.clear();
  spans_.clear();
  search_text_.clear();
}

void EntryList::Reserve(std::size_t rows) {
  rows_.reserve(rows);
  spans_.reserve(rows);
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
  std::size_t next_hit = std::string_view::npos;  // used by the scan over several fields
  if (last - first > 1) next_hit = FindFrom(SearchText(), 0, upper_text);
  for (std::size_t i = 0; i < rows_.size(); ++i)
    rows_[i].hidden = !RowMatches(spans_[i], first, last, upper_text, next_hit);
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

std::size_t EntryList::DeleteSelected() {
  // One pass slides the kept rows and their search text down, so deleting is
  // linear in the size of the list however many rows go.
  std::size_t kept = 0;
  std::size_t text_end = 0;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].selected) continue;
    SearchSpan span = spans_[i];
    const std::size_t total = span.total();
    MoveSearchText(span.start, text_end, total);
    span.start = text_end;
    text_end += total;
    if (kept != i) rows_[kept] = std::move(rows_[i]);
    spans_[kept] = span;
    ++kept;
  }
  const std::size_t removed = rows_.size() - kept;
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(kept), rows_.end());
  spans_.resize(kept);
  search_text_.resize(text_end);  // wipes the bytes left over
  return removed;
}

EntryList::SearchSpan EntryList::MeasureSearchText(const TData& d) {
  SearchSpan span;
  for (int k = 0; k < kSearchFieldCount; ++k) {
    const std::size_t length = (d.*kSearchFields[k]).size();
    if (length > std::numeric_limits<uint32_t>::max())
      throw std::length_error("entry text too long to search");
    span.length[k] = static_cast<uint32_t>(length);
  }
  return span;
}

void EntryList::CopySearchText(const TData& d, std::size_t at) {
  unsigned char* out = search_text_.data() + at;
  for (const auto field : kSearchFields) {
    for (const char c : d.*field) *out++ = static_cast<unsigned char>(AsciiUpper(c));
  }
}

// For "Todo" the six fields are most of the buffer, so the pass scans the
// buffer once, forwards: `next_hit` is the first occurrence at or after some
// point no later than this row's fields (npos when none is left), carried from
// row to row. For one field, only that field's bytes are searched.
bool EntryList::RowMatches(const SearchSpan& span, int first, int last, std::string_view upper_text,
                           std::size_t& next_hit) const {
  const std::string_view all = SearchText();
  std::size_t field_begin = span.start;
  for (int k = 0; k < first; ++k) field_begin += span.length[k];
  if (last - first == 1)
    return all.substr(field_begin, span.length[first]).find(upper_text) != std::string_view::npos;

  for (int k = first; k < last; ++k) {
    const std::size_t field_end = field_begin + span.length[k];
    if (next_hit != std::string_view::npos && next_hit < field_begin)
      next_hit = FindFrom(all, field_begin, upper_text);
    if (next_hit == std::string_view::npos) return false;  // none left anywhere
    // A hit that runs past the field's end runs into the next field: no match here.
    if (next_hit + upper_text.size() <= field_end) return true;
    field_begin = field_end;
  }
  return false;
}

}  // namespace pivra
