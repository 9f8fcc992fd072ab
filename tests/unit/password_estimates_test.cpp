// The estimates made ahead of time for the security report: the report gets
// what a fresh estimate would give, even for entries changed after the
// background run, and a run stopped half way leaves nothing missing.
#include "passwords/password_estimates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "passwords/password_audit.h"

namespace pivra {
namespace {

TData Entry(std::string servicio, std::string usuario, std::string password) {
  TData d;
  d.servicio = std::move(servicio);
  d.usuario = std::move(usuario);
  d.email = d.usuario + "@correo.pe";
  d.password = std::move(password);
  return d;
}

TEST(PasswordEstimates, ABackgroundRunLeavesTheReportNothingToEstimate) {
  EntryList list;
  list.Append(Entry("Gmail", "ana", "zqwertolpvx"));
  list.Append(Entry("Gmail", "ana", "zqwertolpvx"));  // the same record: one estimate
  list.Append(Entry("Hotmail", "ana", "zqwertolpvx"));
  list.Append(Entry("Paypal", "luis", ""));
  list.Append(Entry("Amazon", "rosa", "123456"));
  PasswordEstimates estimates;
  estimates.StartBackground(list);
  estimates.WaitForBackground();
  EXPECT_EQ(estimates.known(), 4u);
  EXPECT_EQ(estimates.EstimateAll(list), EstimateAllEntries(list));
  EXPECT_EQ(estimates.known(), 4u);
}

// The estimate depends on the password and on the entry's own words: a
// change of either is a new estimate, never the one kept for the old entry.
TEST(PasswordEstimates, EditedEntriesAreEstimatedAgain) {
  EntryList list;
  list.Append(Entry("Gmail", "ana", "zqwertolpvx"));
  list.Append(Entry("Gmail", "luis", "Hj4$kL8@nB2!vR6#"));
  PasswordEstimates estimates;
  estimates.StartBackground(list);
  estimates.WaitForBackground();
  const std::vector<double> before = estimates.EstimateAll(list);
  EXPECT_GE(before[0], 10.0);  // not weak while it is not the user name
  list.SetEntry(0, Entry("Gmail", "zqwertolpvx", "zqwertolpvx"));
  list.SetEntry(1, Entry("Gmail", "luis", "123456"));
  list.Append(Entry("Ebay", "luis", "luis"));
  const std::vector<double> after = estimates.EstimateAll(list);
  EXPECT_EQ(after, EstimateAllEntries(list));
  EXPECT_LT(after[0], 6.0);
  EXPECT_LT(after[1], 6.0);
  EXPECT_EQ(estimates.Estimate(list.entry(2)), EstimateEntryGuessesLog10(list.entry(2)));
}

// Stopped at once (the window closed, or the report opened early), the run
// leaves the rest to EstimateAll, which spreads it over the processors.
TEST(PasswordEstimates, AStoppedRunLeavesTheRestToTheReport) {
  EntryList list;
  for (int i = 0; i < 3000; ++i) {
    list.Append(Entry("Gmail", "user" + std::to_string(i), "pw" + std::to_string(i * 7919)));
  }
  PasswordEstimates estimates;
  estimates.StartBackground(list);
  estimates.StopBackground();
  EXPECT_EQ(estimates.EstimateAll(list), EstimateAllEntries(list));
  EXPECT_EQ(estimates.known(), list.size());
  // A run that is never waited for ends with its owner.
  PasswordEstimates closing;
  closing.StartBackground(list);
}

}  // namespace
}  // namespace pivra
