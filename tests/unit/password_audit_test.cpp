/*
 * Tests of AuditEntries against a decrypted fixture vault and hand-built lists, with kToday fixed
 * as the current date. Each test gives AuditEntries a list and optionally a per-row marked flag
 * vector or ready log10 guess estimates. It then checks the returned AuditReport: per-row findings
 * in row order, summary counts and groups of rows sharing a password. ProblemKeys and ProblemWords
 * turn one finding into problem keys or Spanish text.
 */
#include "passwords/password_audit.h"

#include <gtest/gtest.h>

#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "vault/vault_cipher.h"
#include "vault/vault_stream.h"

namespace pivra {
namespace {

using test::ReadTestFile;
using test::SourcePath;

// tests/fixtures/audit_vault.datc, made by tools/make_audit_vault.py; the
// script's comments say what each row holds.
EntryList AuditFixture() {
  const std::string file = ReadTestFile(SourcePath("tests/fixtures/audit_vault.datc"));
  // The fixture is an encrypted vault, so the rows exist only after DecryptVault with its password
  // and ReadVaultStream parse them.
  const SecretBytes plain =
      DecryptVault({reinterpret_cast<const unsigned char*>(file.data()), file.size()}, "clave");
  EntryList list;
  ReadVaultStream(plain, list);
  return list;
}

// A fixed date, so which rows count as old does not move with the clock.
constexpr CivilDate kToday{2025, 6, 15};

// One row's awaited finding: its list index, its problem keys in the order ProblemKeys gives them,
// and how many rows share its password (0 when none).
struct Expected {
  std::size_t index;
  std::vector<std::string> problems;
  std::size_t reused_count;
};

TEST(PasswordAudit, FindingsOnTheFixture) {
  const EntryList list = AuditFixture();
  ASSERT_EQ(list.size(), 11u);
  const AuditReport report = AuditEntries(list, kToday);
  // Row 0 is absent because only rows with a problem get a finding, which is why findings hold 10
  // of the 11 rows.
  const std::vector<Expected> expected = {
      {1, {"reused"}, 2},       {2, {"reused", "old"}, 2}, {3, {"empty", "unreadable_date"}, 0},
      {4, {"weak"}, 0},         {5, {"weak"}, 0},          {6, {"old"}, 0},
      {7, {"reused"}, 3},       {8, {"reused"}, 3},        {9, {"reused", "unreadable_date"}, 3},
      {10, {"weak", "old"}, 0},
  };
  ASSERT_EQ(report.findings.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const AuditFinding& f = report.findings[i];
    EXPECT_EQ(f.index, expected[i].index);
    EXPECT_EQ(ProblemKeys(f), expected[i].problems) << "row " << f.index;
    EXPECT_EQ(f.reused_count, expected[i].reused_count) << "row " << f.index;
  }
  EXPECT_EQ(report.total, 11u);
  EXPECT_EQ(report.empty, 1u);
  EXPECT_EQ(report.weak, 3u);
  // Rows 1, 2, 7, 8 and 9; unreadable_date counts rows 3 and 9.
  EXPECT_EQ(report.reused, 5u);
  EXPECT_EQ(report.old, 3u);
  EXPECT_EQ(report.unreadable_date, 2u);
  EXPECT_EQ(report.with_problems, 10u);
  EXPECT_EQ(report.marked, 0u);
  // Rows 1 and 2 share one password, rows 7, 8 and 9 another.
  EXPECT_EQ(report.reused_groups, (std::vector<std::vector<std::size_t>>{{1, 2}, {7, 8, 9}}));
  // Findings start at row 1, so position k holds row k + 1; reused_group is the group's position
  // in reused_groups.
  for (const std::size_t k : {0u, 1u}) EXPECT_EQ(report.findings[k].reused_group, 0u);
  for (const std::size_t k : {6u, 7u, 8u}) EXPECT_EQ(report.findings[k].reused_group, 1u);
  // The strong rows are far above the line, the weak ones far below.
  EXPECT_GT(report.findings[0].guesses_log10, 10.0);  // row 1
  EXPECT_LT(report.findings[3].guesses_log10, 6.0);   // "123456"
}

TEST(PasswordAudit, ProblemsInWords) {
  const AuditReport report = AuditEntries(AuditFixture(), kToday);
  std::vector<std::string> words;
  for (const AuditFinding& f : report.findings) words.push_back(ProblemWords(f));
  EXPECT_EQ(words[0], "repetida en 2 entradas");
  EXPECT_EQ(words[1], "repetida en 2 entradas, antigua (más de 2 años)");
  EXPECT_EQ(words[2], "contraseña vacía, fecha ilegible");
  EXPECT_EQ(words[3], "débil");
  EXPECT_EQ(words[8], "repetida en 3 entradas, fecha ilegible");
  EXPECT_EQ(words[9], "débil, antigua (más de 2 años)");
}

// Rows marked "No revisar" are still listed, flagged, but counted nowhere;
// the rows that share their password are still reused.
TEST(PasswordAudit, MarkedRowsAreLeftOutOfTheCounts) {
  const EntryList list = AuditFixture();
  std::vector<bool> marked(list.size(), false);
  // Row 0 is marked but has no problem, so marked counts 4, and with_problems drops from 10 to 6.
  for (const std::size_t row : {0u, 1u, 3u, 7u, 8u}) marked[row] = true;
  const AuditReport report = AuditEntries(list, kToday, marked);
  EXPECT_EQ(report.total, 11u);
  EXPECT_EQ(report.findings.size(), 10u);
  EXPECT_EQ(report.marked, 4u);  // row 0 has no problem to leave out
  EXPECT_EQ(report.with_problems, 6u);
  EXPECT_EQ(report.empty, 0u);
  EXPECT_EQ(report.weak, 3u);
  // Rows 1, 7 and 8 are marked, so only their unmarked partners count, yet the groups keep every
  // member.
  EXPECT_EQ(report.reused, 2u);  // rows 2 and 9
  EXPECT_EQ(report.old, 3u);
  EXPECT_EQ(report.unreadable_date, 1u);
  EXPECT_EQ(report.reused_groups, (std::vector<std::vector<std::size_t>>{{1, 2}, {7, 8, 9}}));
  std::vector<std::size_t> flagged;
  for (const AuditFinding& f : report.findings) {
    if (f.marked) flagged.push_back(f.index);
  }
  EXPECT_EQ(flagged, (std::vector<std::size_t>{1, 3, 7, 8}));
  // The marked vector must have one flag per row.
  EXPECT_THROW(AuditEntries(list, kToday, std::vector<bool>(3, true)), std::invalid_argument);
}

// Counts in words are grouped by thousands, and so are the groups' sizes.
TEST(PasswordAudit, LargeGroupsInWords) {
  EntryList list;
  TData d;
  d.password = "1234";
  d.creado = "15/06/2025";
  for (int i = 0; i < 12345; ++i) list.Append(d);
  // This overload takes one estimate per row; 20.0 keeps every row from being weak and a creation
  // date equal to kToday keeps them from being old, so reuse is the only problem.
  const AuditReport report = AuditEntries(list, std::vector<double>(list.size(), 20.0), kToday);
  ASSERT_EQ(report.reused_groups.size(), 1u);
  EXPECT_EQ(report.reused_groups[0].size(), 12345u);
  // 12345 is written with a dot between thousands: "12.345".
  EXPECT_EQ(ProblemWords(report.findings.back()), "repetida en 12.345 entradas");
}

TEST(PasswordAudit, EmptyListAndCleanList) {
  EXPECT_EQ(AuditEntries(EntryList{}, kToday).findings.size(), 0u);
  EntryList list;
  TData strong;
  strong.password = "kX9#mQ2$vL7!pR4@nT6w";
  strong.creado = "15/06/2025";
  list.Append(strong);
  strong.password = "Hj4$kL8@nB2!vR6#";
  list.Append(strong);
  const AuditReport report = AuditEntries(list, kToday);
  EXPECT_EQ(report.total, 2u);
  EXPECT_TRUE(report.findings.empty());
  // The counts are unsigned, so a zero sum means each one is zero.
  EXPECT_EQ(report.empty + report.weak + report.reused + report.old + report.unreadable_date +
                report.with_problems,
            0u);
  EXPECT_TRUE(report.reused_groups.empty());
}

TEST(PasswordAudit, EstimatesMustMatchTheRows) {
  const EntryList list = AuditFixture();
  EXPECT_THROW(AuditEntries(list, std::vector<double>(3, 20.0), kToday), std::invalid_argument);
  // Given estimates decide what is weak.
  const AuditReport report = AuditEntries(list, std::vector<double>(list.size(), 9.9), kToday);
  EXPECT_EQ(report.weak, list.size() - 1);  // all but the empty one
}

// Enough rows that the estimates are spread over several threads: each row
// still gets its own estimate, in its place.
TEST(PasswordAudit, ManyRowsEstimatedInPlace) {
  EntryList list;
  const char* passwords[] = {"123456", "kX9#mQ2$vL7!pR4@nT6w", "", "ana"};
  // Every row has the same user, so rows j and j % 4 are identical entries and must get the same
  // estimate, whichever thread makes it.
  for (int i = 0; i < 9000; ++i) {
    TData d;
    d.usuario = "ana";
    d.password = passwords[i % 4];
    list.Append(d);
  }
  const std::vector<double> all = EstimateAllEntries(list);
  ASSERT_EQ(all.size(), list.size());
  for (std::size_t i = 0; i < 4; ++i) {
    const double one = EstimateEntryGuessesLog10(list.entry(i));
    // Exact equality: a row estimated in the wrong place would take another password's value.
    for (std::size_t j = i; j < list.size(); j += 4) ASSERT_EQ(all[j], one) << j;
  }
}

}  // namespace
}  // namespace pivra
