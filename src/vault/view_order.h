// The order in which the main list shows its rows: the stored order, or
// sorted by one column, up or down. Sorting changes only the view: the vault
// keeps its rows in the order they were added or loaded, and the list and its
// commands still name rows by their stored index. A view row is a place among
// the rows shown (those the filter leaves); ViewOrder maps between the two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "vault/entry_list.h"

namespace pivra {

enum class SortDirection { kStored, kAscending, kDescending };

struct SortChoice {
  int column = -1;  // the text field sorted by (0 columna0 ... 8 respuesta); -1 when stored
  SortDirection direction = SortDirection::kStored;
  friend bool operator==(const SortChoice&, const SortChoice&) = default;
};

// The column of `creado`, which sorts as dates.
inline constexpr int kDateColumn = 5;

// What a click on the header of `column` makes of `current`: ascending, then
// descending, then the stored order again; a click on another column starts
// at ascending.
SortChoice NextSortOnClick(const SortChoice& current, int column);

// The list's rows, hidden ones included, as stored indexes in the order
// `choice` gives. Rows that sort alike keep their stored order, whichever the
// direction. Text sorts as SpanishCollator orders it; the date column as
// dates, with the texts that are no date after every date in both
// directions. A column outside 0 to 8 throws std::invalid_argument.
std::vector<std::uint32_t> SortedRows(const EntryList& list, const SortChoice& choice);

class SortKeyMaker;

class ViewOrder {
 public:
  // The stored order of no rows: Sort or RowsReplaced gives it its list.
  ViewOrder();
  ~ViewOrder();
  ViewOrder(const ViewOrder&) = delete;
  ViewOrder& operator=(const ViewOrder&) = delete;

  // Orders the list's rows by `choice` and shows those the filter leaves.
  void Sort(const EntryList& list, const SortChoice& choice);
  const SortChoice& choice() const { return choice_; }

  // The list's changes (EntryListListener's), for the window's view to pass
  // on before it reads the order again. The order stays what a new Sort with
  // the same choice would give: a row appended or changed takes its place.
  void RowsReplaced(const EntryList& list);
  // The view row where the new row shows; nothing when it is hidden.
  std::optional<std::size_t> RowAppended(const EntryList& list, std::size_t row);
  // The view rows a changed row left and took (the same when its place held);
  // each nothing while the row is hidden.
  struct Move {
    std::optional<std::size_t> from;
    std::optional<std::size_t> to;
  };
  Move RowChanged(const EntryList& list, std::size_t row);
  // `removed`: the stored indexes the rows had before, ascending.
  void RowsDeleted(const EntryList& list, std::span<const std::size_t> removed);
  // The hidden flags changed (the filter): shows the rows they leave.
  void ShowRows(const EntryList& list);
  // True when the view shows exactly the rows the list's flags leave.
  bool ShowsListAsIs(const EntryList& list) const;

  std::size_t shown_count() const { return shown_.size(); }
  // The shown rows' stored indexes, in the order shown.
  std::span<const std::uint32_t> shown_rows() const { return shown_; }
  // The stored row at view row `view_row`; std::out_of_range past the end.
  std::size_t StoredRow(std::size_t view_row) const { return shown_.at(view_row); }
  // Where stored row `row` shows; nothing when it is hidden or no row.
  std::optional<std::size_t> ViewRow(std::size_t row) const;
  // The first selected row in the order shown, hidden rows included (as
  // EntryList::FirstSelected, in stored order).
  std::optional<std::size_t> FirstSelected(const EntryList& list) const;

 private:
  void Place(const EntryList& list, std::size_t row);
  std::size_t PlaceFor(const EntryList& list, std::size_t row,
                       std::span<const std::uint32_t> rows) const;

  SortChoice choice_;
  std::unique_ptr<SortKeyMaker> keys_;
  std::vector<std::uint32_t> order_;        // every stored row, in view order
  std::vector<std::uint32_t> shown_;        // the shown ones, in view order
  std::vector<std::uint32_t> view_row_of_;  // per stored row: its place in shown_, or kNone
};

}  // namespace pivra
