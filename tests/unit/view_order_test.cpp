#include "vault/view_order.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace pivra {
namespace {

using Rows = std::vector<std::uint32_t>;

constexpr int kServicio = 1;
constexpr int kUsuario = 2;

SortChoice Up(int column) {
  return {column, SortDirection::kAscending};
}
SortChoice Down(int column) {
  return {column, SortDirection::kDescending};
}

EntryList ListOfServices(const std::vector<std::string>& services) {
  EntryList list;
  for (const std::string& s : services) {
    TData d;
    d.servicio = s;
    list.Append(d);
  }
  return list;
}

EntryList ListOfDates(const std::vector<std::string>& dates) {
  EntryList list;
  for (const std::string& date : dates) {
    TData d;
    d.creado = date;
    list.Append(d);
  }
  return list;
}

Rows Shown(const ViewOrder& order) {
  return {order.shown_rows().begin(), order.shown_rows().end()};
}

TEST(ViewOrder, AHeaderClickGoesUpDownThenBackToTheStoredOrder) {
  const SortChoice stored;
  EXPECT_EQ(NextSortOnClick(stored, kServicio), Up(kServicio));
  EXPECT_EQ(NextSortOnClick(Up(kServicio), kServicio), Down(kServicio));
  EXPECT_EQ(NextSortOnClick(Down(kServicio), kServicio), stored);
  EXPECT_EQ(NextSortOnClick(Down(kServicio), kUsuario), Up(kUsuario));
  EXPECT_EQ(NextSortOnClick(Up(kServicio), kUsuario), Up(kUsuario));
}

// Rows that sort alike (accents and case aside) keep their stored order in
// both directions.
TEST(ViewOrder, TextSortsTheSpanishWayAndIsStable) {
  //                                     0         1        2        3       4        5
  const EntryList list = ListOfServices({"Ñu", "oso", "nube", "Óscar", "", "ÑU", "ángel", "Nube"});
  EXPECT_EQ(SortedRows(list, Up(kServicio)), (Rows{4, 6, 2, 7, 0, 5, 3, 1}));
  EXPECT_EQ(SortedRows(list, Down(kServicio)), (Rows{1, 3, 0, 5, 2, 7, 6, 4}));
  EXPECT_EQ(SortedRows(list, {}), (Rows{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(SortedRows(EntryList{}, Up(kServicio)), Rows{});
  EXPECT_THROW(SortedRows(list, Up(9)), std::invalid_argument);
  EXPECT_THROW(SortedRows(list, Up(-1)), std::invalid_argument);
}

// Dates sort by day, not as text; texts that are no date go last either way.
TEST(ViewOrder, DatesSortAsDatesWithUnreadableOnesLast) {
  const EntryList list = ListOfDates({"05/03/2024", "no es fecha", "31/12/1999", "", "01/01/2025",
                                      "31/02/2020", "05/03/2024", "30/04/2024"});
  EXPECT_EQ(SortedRows(list, Up(kDateColumn)), (Rows{2, 0, 6, 7, 4, 1, 3, 5}));
  EXPECT_EQ(SortedRows(list, Down(kDateColumn)), (Rows{4, 7, 0, 6, 2, 1, 3, 5}));
}

// The filter hides rows; view rows count the shown ones in the order shown.
// The first selected row is the first in that order.
TEST(ViewOrder, ViewRowsAndStoredRowsMapBothWays) {
  EntryList list = ListOfServices({"d", "b", "e", "a", "c"});
  list.SetHidden(1, true);
  ViewOrder order;
  order.Sort(list, Up(kServicio));
  EXPECT_EQ(Shown(order), (Rows{3, 4, 0, 2}));
  EXPECT_EQ(order.StoredRow(1), 4u);
  EXPECT_THROW(order.StoredRow(4), std::out_of_range);
  EXPECT_EQ(order.ViewRow(2), 3u);
  EXPECT_EQ(order.ViewRow(1), std::nullopt);  // hidden
  EXPECT_EQ(order.ViewRow(5), std::nullopt);  // no row
  EXPECT_TRUE(order.ShowsListAsIs(list));

  list.SetSelected(0, true);
  list.SetSelected(1, true);
  list.SetSelected(4, true);
  EXPECT_EQ(list.FirstSelected(), 0u);
  EXPECT_EQ(order.FirstSelected(list), 1u);  // "b", hidden, comes first
  list.SetSelected(1, false);
  EXPECT_EQ(order.FirstSelected(list), 4u);

  list.ApplyFilter(FilterField::kServicio, "");
  EXPECT_FALSE(order.ShowsListAsIs(list));
  order.ShowRows(list);
  EXPECT_EQ(Shown(order), (Rows{3, 1, 4, 0, 2}));
  order.Sort(list, Down(kServicio));
  EXPECT_EQ(Shown(order), (Rows{2, 0, 4, 1, 3}));
  order.Sort(list, {});
  EXPECT_EQ(Shown(order), (Rows{0, 1, 2, 3, 4}));
  EXPECT_EQ(order.choice(), SortChoice{});
}

// Rows appended, edited and deleted take the place a new sort would give
// them, and tell where they left and landed; the stored order never moves.
TEST(ViewOrder, ChangesKeepTheViewSorted) {
  EntryList list = ListOfServices({"d", "b", "f"});
  ViewOrder order;
  order.Sort(list, Up(kServicio));
  EXPECT_EQ(Shown(order), (Rows{1, 0, 2}));

  TData e;
  e.servicio = "c";
  const std::size_t row = list.Append(e);
  EXPECT_EQ(order.RowAppended(list, row), 1u);
  EXPECT_EQ(Shown(order), (Rows{1, 3, 0, 2}));

  e.servicio = "a";
  list.SetEntry(2, e);  // "f" becomes "a"
  ViewOrder::Move move = order.RowChanged(list, 2);
  EXPECT_EQ(move.from, 3u);
  EXPECT_EQ(move.to, 0u);
  EXPECT_EQ(Shown(order), (Rows{2, 1, 3, 0}));
  e.servicio = "B";  // sorts with "b", after it: stored later
  list.SetEntry(2, e);
  move = order.RowChanged(list, 2);
  EXPECT_EQ(move.from, 0u);
  EXPECT_EQ(move.to, 1u);
  EXPECT_EQ(Shown(order), (Rows{1, 2, 3, 0}));

  list.SetSelected(1, true);
  list.SetSelected(3, true);
  list.DeleteSelected();  // "b" and "c" go; "d" is row 0, "B" row 1
  const std::vector<std::size_t> removed = {1, 3};
  order.RowsDeleted(list, removed);
  EXPECT_EQ(Shown(order), (Rows{1, 0}));
  for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list.entry(i).servicio, (i ? "B" : "d"));

  e.servicio = "a";
  list.Append(e, {}, false, /*hidden=*/true);
  EXPECT_EQ(order.RowAppended(list, 2), std::nullopt);
  EXPECT_EQ(Shown(order), (Rows{1, 0}));
  EXPECT_EQ(order.FirstSelected(list), std::nullopt);
}

// Whatever the changes, the incremental order is the one a fresh sort gives.
TEST(ViewOrder, IncrementalChangesMatchAFreshSort) {
  std::mt19937 random(11);
  const std::vector<std::string> words = {"ñu", "Nube", "nube", "oso", "Óscar", "", "a", "b"};
  const std::vector<std::string> dates = {"01/01/2020", "x", "02/01/2020", "", "01/01/2020"};
  for (const SortChoice choice :
       {Up(kServicio), Down(kServicio), Up(kDateColumn), Down(kDateColumn), SortChoice{}}) {
    EntryList list;
    ViewOrder order;
    order.Sort(list, choice);
    for (int step = 0; step < 300; ++step) {
      TData d;
      d.servicio = words[random() % words.size()];
      d.creado = dates[random() % dates.size()];
      const unsigned what = random() % 4;
      if (what <= 1 || list.empty()) {
        const bool hidden = random() % 3 == 0;  // appended past the filter
        order.RowAppended(list, list.Append(d, {}, false, hidden));
      } else if (what == 2) {
        const std::size_t row = random() % list.size();
        list.SetEntry(row, d);
        order.RowChanged(list, row);
      } else {
        const std::size_t row = random() % list.size();
        list.SetSelected(row, true);
        list.DeleteSelected();
        const std::vector<std::size_t> removed = {row};
        order.RowsDeleted(list, removed);
      }
      Rows expected;
      for (const std::uint32_t row : SortedRows(list, choice)) {
        if (!list.row(row).hidden) expected.push_back(row);
      }
      ASSERT_EQ(Shown(order), expected) << "step " << step;
      for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(order.ViewRow(expected[i]), i) << "step " << step;
      }
    }
  }
}

}  // namespace
}  // namespace pivra
