/*
 * Checks SortedFindings, which orders an audit report's findings by a chosen column and direction
 * and returns their places in the report. The fixture builds eight entries with matching guess
 * estimates, marks one entry, and audits them at a fixed date, so every row but the last yields
 * exactly one finding. Expected vectors therefore name rows directly. The tests cover each column
 * in both directions, the stored direction, and a report with no findings.
 */
#include "passwords/audit_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pivra {
namespace {

using Places = std::vector<std::size_t>;

// One entry's text fields plus the guess estimate passed to AuditEntries in the same position.
struct Row {
  const char* servicio;
  const char* usuario;
  const char* password;
  const char* creado;
  double guesses_log10;
};

// Every row but the last has a problem, so a finding's place is its row.
const std::vector<Row> kRows = {
    {"Zeta", "ñandu", "", "01/01/2025", 0},               // empty
    {"árbol", "Nube", "aaa", "01/01/2025", 1},            // weak
    {"Banco", "oso", "compartida-1", "01/01/2025", 20},   // group 0
    {"Ñu", "nadie", "solo-esta", "", 20},                 // unreadable date; marked
    {"Arbol", "NUBE", "compartida-1", "01/01/2025", 20},  // group 0
    {"casa", "zz", "compartida-2", "01/01/2025", 20},     // group 1
    {"Casa", "ana", "compartida-2", "01/01/2025", 20},    // group 1
    {"Bien", "ana", "otra-mas-larga", "01/01/2025", 20},  // nothing wrong
};

class AuditOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // estimates and marked run parallel to the list: index i describes row i, and marked[3] marks
    // the "Ñu" row.
    std::vector<double> estimates;
    for (const Row& r : kRows) {
      TData entry;
      entry.servicio = r.servicio;
      entry.usuario = r.usuario;
      entry.password = r.password;
      entry.creado = r.creado;
      list_.Append(entry);
      estimates.push_back(r.guesses_log10);
    }
    std::vector<bool> marked(kRows.size(), false);
    marked[3] = true;
    report_ = AuditEntries(list_, estimates, CivilDate{2025, 6, 15}, marked);
    // Seven findings from eight rows confirms the last row yields none, so finding places equal
    // row places.
    ASSERT_EQ(report_.findings.size(), 7u);
  }

  Places Sorted(AuditColumn column, SortDirection direction) const {
    return SortedFindings(list_, report_, column, direction);
  }

  EntryList list_;
  AuditReport report_;
};

// Ties keep report order in both directions instead of reversing. For example, rows 1 and 4
// ("árbol", "Arbol") come out as 1, 4 both up and down. With kGroup down, group 1 (5, 6) comes
// before group 0 (2, 4).
TEST_F(AuditOrderTest, EachColumnSortsUpAndDownWithTiesInTheReportsOrder) {
  const auto up = SortDirection::kAscending;
  const auto down = SortDirection::kDescending;
  struct Case {
    AuditColumn column;
    SortDirection direction;
    Places expected;
  };
  const std::vector<Case> cases = {
      // Accents and case make no difference (árbol, Arbol keep their order
      // both ways); Ñ comes after N and before Z.
      {AuditColumn::kService, up, {1, 4, 2, 5, 6, 3, 0}},
      {AuditColumn::kService, down, {0, 3, 5, 6, 2, 1, 4}},
      {AuditColumn::kUser, up, {6, 3, 1, 4, 0, 2, 5}},
      {AuditColumn::kUser, down, {5, 2, 0, 1, 4, 3, 6}},
      // "contraseña vacía" < "débil" < "fecha ilegible" < "repetida en 2 entradas"
      {AuditColumn::kProblems, up, {0, 1, 3, 2, 4, 5, 6}},
      {AuditColumn::kProblems, down, {2, 4, 5, 6, 3, 1, 0}},
      // Findings in no group come last whichever the direction.
      {AuditColumn::kGroup, up, {2, 4, 5, 6, 0, 1, 3}},
      {AuditColumn::kGroup, down, {5, 6, 2, 4, 0, 1, 3}},
      {AuditColumn::kMarked, up, {0, 1, 2, 4, 5, 6, 3}},
      {AuditColumn::kMarked, down, {3, 0, 1, 2, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sorted(c.column, c.direction), c.expected)
        << static_cast<int>(c.column) << (c.direction == up ? " up" : " down");
  }
}

// kStored ignores the column and returns report order.
TEST_F(AuditOrderTest, TheStoredDirectionIsTheReportsOwnOrder) {
  for (const AuditColumn column : {AuditColumn::kService, AuditColumn::kGroup}) {
    EXPECT_EQ(Sorted(column, SortDirection::kStored), (Places{0, 1, 2, 3, 4, 5, 6}));
  }
}

TEST(AuditOrder, AReportWithoutFindingsSortsToNothing) {
  EntryList list;
  TData entry;
  entry.password = "bastante-larga-y-unica";
  entry.creado = "01/01/2025";
  list.Append(entry);
  // One long, unique, recent password with no marked list gives an empty report, and sorting it by
  // any column gives an empty result.
  const AuditReport report = AuditEntries(list, {20.0}, CivilDate{2025, 6, 15});
  for (const AuditColumn column : {AuditColumn::kService, AuditColumn::kProblems}) {
    EXPECT_TRUE(SortedFindings(list, report, column, SortDirection::kAscending).empty());
  }
}

}  // namespace
}  // namespace pivra
