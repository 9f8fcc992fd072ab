#include "vault/entry_list.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

namespace pivra {

namespace {

// The searchable texts, in the order they are tried and stored: servicio to
// comentarios are fields 1 to 6 of the record.
constexpr int kSearchFieldCount = 6;
constexpr int kFirstSearchField = 1;

// Only a to z change: accented letters and every other byte compare exactly.
char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The searched fields of a filter choice, as a run [first, last) of the six.
std::pair<int, int> SearchedFields(FilterField field) {
  const int choice = static_cast<int>(field);
  if (choice == 0) return {0, kSearchFieldCount};
  if (choice >= 1 && choice <= kSearchFieldCount) return {choice - 1, choice};
  throw std::invalid_argument("unknown filter field " + std::to_string(choice));
}

}  // namespace

std::size_t EntryList::Append(TData data, RowLayout layout, bool selected, bool hidden) {
  const SearchSpan span = AppendSearchText(data);
  try {
    spans_.push_back(span);
    rows_.push_back(Row{std::move(data), selected, hidden, layout});
  } catch (...) {
    if (spans_.size() > rows_.size()) spans_.pop_back();
    Wipe(search_text_.data() + span.start, search_text_.size() - span.start);
    search_text_.resize(span.start);
    throw;
  }
  return rows_.size() - 1;
}

void EntryList::SetEntry(std::size_t i, TData data) {
  Row& row = rows_.at(i);
  const SearchSpan span = AppendSearchText(data);
  ForgetSearchText(spans_[i]);
  spans_[i] = span;
  row.data = std::move(data);
  CompactSearchTextIfStale();
}

void EntryList::Clear() {
  rows_.clear();
  spans_.clear();
  Wipe(search_text_.data(), search_text_.size());
  search_text_.clear();
  stale_bytes_ = 0;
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
  SearchedFields(field);  // refuses an unknown choice before anything changes
  if (text.empty()) {
    ShowAllRows();
    return;
  }
  // The filter text may be part of a password: keep its copy in wiped memory.
  std::vector<char, WipingAllocator<char>> upper(text.begin(), text.end());
  std::transform(upper.begin(), upper.end(), upper.begin(), AsciiUpper);
  const std::string_view upper_text(upper.data(), upper.size());
  for (std::size_t i = 0; i < rows_.size(); ++i)
    rows_[i].hidden = !RowMatches(spans_[i], field, upper_text);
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
  // One pass that slides the kept rows down, so deleting is linear in the
  // number of rows however many go.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].selected) {
      ForgetSearchText(spans_[i]);
      continue;
    }
    if (kept != i) {
      rows_[kept] = std::move(rows_[i]);
      spans_[kept] = spans_[i];
    }
    ++kept;
  }
  const std::size_t removed = rows_.size() - kept;
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(kept), rows_.end());
  spans_.resize(kept);
  CompactSearchTextIfStale();
  return removed;
}

EntryList::SearchSpan EntryList::AppendSearchText(const TData& d) {
  SearchSpan span;
  span.start = search_text_.size();
  std::size_t total = 0;
  for (int k = 0; k < kSearchFieldCount; ++k) {
    const std::size_t length = TextField(d, kFirstSearchField + k).size();
    if (length > std::numeric_limits<uint32_t>::max())
      throw std::length_error("entry text too long to search");
    span.length[k] = static_cast<uint32_t>(length);
    total += length;
  }
  search_text_.resize(span.start + total);
  char* out = search_text_.data() + span.start;
  for (int k = 0; k < kSearchFieldCount; ++k) {
    const std::string& text = TextField(d, kFirstSearchField + k);
    out = std::transform(text.begin(), text.end(), out, AsciiUpper);
  }
  return span;
}

void EntryList::ForgetSearchText(const SearchSpan& span) {
  std::size_t total = 0;
  for (uint32_t length : span.length) total += length;
  Wipe(search_text_.data() + span.start, total);
  stale_bytes_ += total;
}

// Edits and deletes leave wiped gaps behind; once they outweigh the live text,
// the buffer is rebuilt in row order so it never grows past twice what it holds.
void EntryList::CompactSearchTextIfStale() {
  const std::size_t live = search_text_.size() - stale_bytes_;
  if (stale_bytes_ <= live) return;
  std::vector<char, WipingAllocator<char>> compact;
  compact.reserve(live);
  for (SearchSpan& span : spans_) {
    std::size_t total = 0;
    for (uint32_t length : span.length) total += length;
    const char* from = search_text_.data() + span.start;
    span.start = compact.size();
    compact.insert(compact.end(), from, from + total);
  }
  Wipe(search_text_.data(), search_text_.size());
  search_text_.swap(compact);
  stale_bytes_ = 0;
}

bool EntryList::RowMatches(const SearchSpan& span, FilterField field,
                           std::string_view upper_text) const {
  const auto [first, last] = SearchedFields(field);
  // Field ends, relative to the first searched field's start.
  std::size_t begin = span.start;
  for (int k = 0; k < first; ++k) begin += span.length[k];
  std::size_t ends[kSearchFieldCount] = {};
  std::size_t end = 0;
  for (int k = first; k < last; ++k) ends[k] = end += span.length[k];

  // The searched fields lie back to back: a hit counts only when it does not
  // run from one field into the next.
  const std::string_view fields(search_text_.data() + begin, end);
  int field_of_hit = first;
  for (std::size_t hit = fields.find(upper_text); hit != std::string_view::npos;
       hit = fields.find(upper_text, hit + 1)) {
    while (ends[field_of_hit] <= hit) ++field_of_hit;
    if (hit + upper_text.size() <= ends[field_of_hit]) return true;
  }
  return false;
}

}  // namespace pivra
