#include "vault/view_order.h"

#include <algorithm>
#include <compare>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>

#include "common/civil_date.h"
#include "common/secret.h"
#include "common/spanish_collation.h"

namespace pivra {

// Sort keys of one column: byte strings that compare as the column's values
// should, and a flag for the values that come after all others whatever the
// direction (the dates that cannot be read).
class SortKeyMaker {
 public:
  explicit SortKeyMaker(int column) : column_(column) {
    if (column < 0 || column >= kTextFieldCount) {
      throw std::invalid_argument("columna de orden " + std::to_string(column));
    }
    if (column != kDateColumn) collator_ = std::make_unique<SpanishCollator>();
  }
  int column() const { return column_; }

  // Appends the key of `entry` to `out`; true when it sorts last.
  bool Append(const TData& entry, SecretBytes& out) const {
    const std::string& text = TextField(entry, column_);
    if (collator_) {
      collator_->AppendKey(text, out);
      return false;
    }
    return AppendDate(text, out);
  }

  struct Head {
    bool last = false;
    bool whole = false;  // the head is the whole key
  };
  // Appends the first `bytes` bytes of the key, cheaply.
  Head AppendHead(const TData& entry, std::size_t bytes, SecretBytes& out) const {
    const std::string& text = TextField(entry, column_);
    if (collator_) return {false, collator_->AppendKeyHead(text, bytes, out)};
    return {AppendDate(text, out), true};
  }

 private:
  // A date's key is its day number, big-endian; no date sorts last.
  static bool AppendDate(const std::string& text, SecretBytes& out) {
    const std::optional<CivilDate> date = ParseDateText(text);
    if (!date) return true;
    const auto days = static_cast<std::uint32_t>(date->year << 9 | date->month << 5 | date->day);
    for (int shift = 24; shift >= 0; shift -= 8) {
      out.push_back(static_cast<unsigned char>(days >> shift));
    }
    return false;
  }

  int column_;
  std::unique_ptr<SpanishCollator> collator_;
};

namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

struct KeyView {
  bool last = false;
  std::span<const unsigned char> bytes;
  std::uint32_t row = 0;
};

// Whether `a` goes before `b`: the values that sort last after the others,
// then the keys in the chosen direction, then the stored order.
bool Before(const KeyView& a, const KeyView& b, bool descending) {
  if (a.last != b.last) return b.last;
  const std::strong_ordering order = std::lexicographical_compare_three_way(
      a.bytes.begin(), a.bytes.end(), b.bytes.begin(), b.bytes.end());
  if (order != 0) return descending ? order > 0 : order < 0;
  return a.row < b.row;
}

// One row of a whole sort: the first kHeadBytes bytes of its key, as two
// numbers, which settle most comparisons; the whole key is made only for rows
// whose heads tie. Zero-padding keeps the order: a text key holds no zero
// byte, and every date key is four bytes long.
constexpr std::size_t kHeadBytes = 16;

struct SortItem {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  std::uint32_t row = 0;
  bool last = false;
  bool whole = false;
};

std::uint64_t Big(const unsigned char* bytes, std::size_t length) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i) value = value << 8 | (i < length ? bytes[i] : 0);
  return value;
}

void CheckRowCount(const EntryList& list) {
  if (list.size() >= kNone) throw std::length_error("demasiadas filas para ordenar");
}

std::vector<std::uint32_t> StoredOrder(std::size_t rows) {
  std::vector<std::uint32_t> order(rows);
  std::iota(order.begin(), order.end(), 0u);
  return order;
}

std::vector<SortItem> HeadsOf(const EntryList& list, const SortKeyMaker& keys) {
  std::vector<SortItem> items(list.size());
  SecretBytes head;  // the heads tell much of their texts: wiped when it goes
  head.reserve(kHeadBytes);
  for (std::size_t i = 0; i < list.size(); ++i) {
    head.clear();
    const SortKeyMaker::Head made = keys.AppendHead(list.entry(i), kHeadBytes, head);
    SortItem& item = items[i];
    item.row = static_cast<std::uint32_t>(i);
    item.last = made.last;
    item.whole = made.whole;
    item.high = Big(head.data(), head.size());
    item.low = head.size() > 8 ? Big(head.data() + 8, head.size() - 8) : 0;
  }
  return items;
}

bool SameHead(const SortItem& a, const SortItem& b) {
  return a.last == b.last && a.high == b.high && a.low == b.low;
}

// Orders rows whose heads tie by their whole keys.
void SortTiedRows(const EntryList& list, const SortKeyMaker& keys, bool descending,
                  std::span<SortItem> tied) {
  SecretBytes buffer;
  std::vector<std::pair<std::size_t, std::size_t>> spans;  // offset, length, per item
  spans.reserve(tied.size());
  for (const SortItem& item : tied) {
    const std::size_t offset = buffer.size();
    keys.Append(list.entry(item.row), buffer);
    spans.emplace_back(offset, buffer.size() - offset);
  }
  std::vector<std::size_t> order(tied.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  auto view = [&](std::size_t k) {
    return KeyView{tied[k].last, {buffer.data() + spans[k].first, spans[k].second}, tied[k].row};
  };
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return Before(view(a), view(b), descending); });
  std::vector<SortItem> sorted;
  sorted.reserve(tied.size());
  for (const std::size_t k : order) sorted.push_back(tied[k]);
  std::copy(sorted.begin(), sorted.end(), tied.begin());
}

std::vector<std::uint32_t> SortWith(const EntryList& list, const SortKeyMaker& keys,
                                    bool descending) {
  CheckRowCount(list);
  std::vector<SortItem> items = HeadsOf(list, keys);
  std::sort(items.begin(), items.end(), [descending](const SortItem& a, const SortItem& b) {
    if (a.last != b.last) return b.last;
    if (a.high != b.high) return descending ? a.high > b.high : a.high < b.high;
    if (a.low != b.low) return descending ? a.low > b.low : a.low < b.low;
    return a.row < b.row;
  });
  // Equal heads that are whole keys are equal keys, already in stored order.
  for (std::size_t begin = 0; begin < items.size();) {
    std::size_t end = begin + 1;
    bool whole = items[begin].whole;
    while (end < items.size() && SameHead(items[begin], items[end])) whole &= items[end++].whole;
    if (!whole && end - begin > 1) {
      SortTiedRows(list, keys, descending, std::span(items).subspan(begin, end - begin));
    }
    begin = end;
  }
  std::vector<std::uint32_t> order(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) order[i] = items[i].row;
  return order;
}

}  // namespace

SortChoice NextSortOnClick(const SortChoice& current, int column) {
  if (current.column != column || current.direction == SortDirection::kStored) {
    return {column, SortDirection::kAscending};
  }
  if (current.direction == SortDirection::kAscending) return {column, SortDirection::kDescending};
  return {};
}

std::vector<std::uint32_t> SortedRows(const EntryList& list, const SortChoice& choice) {
  if (choice.direction == SortDirection::kStored) return StoredOrder(list.size());
  const SortKeyMaker keys(choice.column);
  return SortWith(list, keys, choice.direction == SortDirection::kDescending);
}

ViewOrder::ViewOrder() = default;
ViewOrder::~ViewOrder() = default;

void ViewOrder::Sort(const EntryList& list, const SortChoice& choice) {
  CheckRowCount(list);
  if (choice.direction == SortDirection::kStored) {
    keys_.reset();
    order_ = StoredOrder(list.size());
    choice_ = {};
  } else {
    // Nothing changes until the new order is whole.
    const bool descending = choice.direction == SortDirection::kDescending;
    if (!keys_ || keys_->column() != choice.column) {
      auto keys = std::make_unique<SortKeyMaker>(choice.column);
      order_ = SortWith(list, *keys, descending);
      keys_ = std::move(keys);
    } else {
      order_ = SortWith(list, *keys_, descending);
    }
    choice_ = choice;
  }
  ShowRows(list);
}

void ViewOrder::RowsReplaced(const EntryList& list) {
  Sort(list, choice_);
}

// Where `row`, not among `rows` (order_ or a part of it in the same order),
// belongs in them.
std::size_t ViewOrder::PlaceFor(const EntryList& list, std::size_t row,
                                std::span<const std::uint32_t> rows) const {
  const auto stored = static_cast<std::uint32_t>(row);
  if (!keys_) return std::lower_bound(rows.begin(), rows.end(), stored) - rows.begin();
  const bool descending = choice_.direction == SortDirection::kDescending;
  SecretBytes mine;
  const bool mine_last = keys_->Append(list.entry(row), mine);
  const KeyView key{mine_last, mine, stored};
  SecretBytes other;
  std::size_t low = 0;
  std::size_t high = rows.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    other.clear();
    const bool other_last = keys_->Append(list.entry(rows[middle]), other);
    if (Before(key, {other_last, other, rows[middle]}, descending)) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low;
}

void ViewOrder::Place(const EntryList& list, std::size_t row) {
  const std::size_t place = PlaceFor(list, row, order_);
  order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(place),
                static_cast<std::uint32_t>(row));
}

// An import appends rows one by one: each is put in its place among the rows
// shown without going over all of them again (in the stored order, at the end).
std::optional<std::size_t> ViewOrder::RowAppended(const EntryList& list, std::size_t row) {
  if (row != order_.size() || list.size() != order_.size() + 1 ||
      view_row_of_.size() != order_.size()) {
    RowsReplaced(list);  // not the change it says: start afresh
    return ViewRow(row);
  }
  CheckRowCount(list);
  const std::size_t shown_place = PlaceFor(list, row, shown_);
  Place(list, row);
  view_row_of_.push_back(kNone);
  if (list.row(row).hidden) return std::nullopt;
  shown_.insert(shown_.begin() + static_cast<std::ptrdiff_t>(shown_place),
                static_cast<std::uint32_t>(row));
  for (std::size_t i = shown_place; i < shown_.size(); ++i) {
    view_row_of_[shown_[i]] = static_cast<std::uint32_t>(i);
  }
  return shown_place;
}

ViewOrder::Move ViewOrder::RowChanged(const EntryList& list, std::size_t row) {
  Move move;
  move.from = ViewRow(row);
  const auto at = std::find(order_.begin(), order_.end(), static_cast<std::uint32_t>(row));
  if (at == order_.end() || list.size() != order_.size()) {
    RowsReplaced(list);
  } else if (keys_) {
    order_.erase(at);
    Place(list, row);
    ShowRows(list);
  }
  move.to = ViewRow(row);
  return move;
}

void ViewOrder::RowsDeleted(const EntryList& list, std::span<const std::size_t> removed) {
  std::vector<std::uint32_t> kept;
  kept.reserve(order_.size());
  for (const std::uint32_t row : order_) {
    const auto before = std::lower_bound(removed.begin(), removed.end(), std::size_t{row});
    if (before != removed.end() && *before == row) continue;
    kept.push_back(row - static_cast<std::uint32_t>(before - removed.begin()));
  }
  order_ = std::move(kept);
  if (order_.size() != list.size()) {
    RowsReplaced(list);
    return;
  }
  ShowRows(list);
}

void ViewOrder::ShowRows(const EntryList& list) {
  shown_.clear();
  view_row_of_.assign(list.size(), kNone);
  for (const std::uint32_t row : order_) {
    if (row >= list.size() || list.row(row).hidden) continue;
    view_row_of_[row] = static_cast<std::uint32_t>(shown_.size());
    shown_.push_back(row);
  }
}

bool ViewOrder::ShowsListAsIs(const EntryList& list) const {
  if (view_row_of_.size() != list.size()) return false;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if ((view_row_of_[i] != kNone) == list.row(i).hidden) return false;
  }
  return true;
}

std::optional<std::size_t> ViewOrder::ViewRow(std::size_t row) const {
  if (row >= view_row_of_.size() || view_row_of_[row] == kNone) return std::nullopt;
  return view_row_of_[row];
}

std::optional<std::size_t> ViewOrder::FirstSelected(const EntryList& list) const {
  for (const std::uint32_t row : order_) {
    if (row < list.size() && list.row(row).selected) return row;
  }
  return std::nullopt;
}

}  // namespace pivra
