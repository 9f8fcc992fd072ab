// A console reporter for benchmarks run with repetitions: it shows only the
// medians and keeps them, by name and argument, for a run's summary lines.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  MedianReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown;
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
      shown.push_back(run);
      medians_[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime();
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
  }
  // The median of `name` with argument `args` ("" for none), or -1 if it did not run.
  double Median(const std::string& name, const std::string& args = "") const {
    auto it = medians_.find(name + "/" + args);
    return it == medians_.end() ? -1 : it->second;
  }
  double Median(const std::string& name, int arg) const {
    return Median(name, std::to_string(arg));
  }
  // The largest median among the benchmarks whose name starts with `prefix`.
  double MaxStartingWith(const std::string& prefix) const {
    double most = -1;
    for (const auto& [name, ms] : medians_) {
      if (name.rfind(prefix, 0) == 0) most = std::max(most, ms);
    }
    return most;
  }

 private:
  std::map<std::string, double> medians_;
};
