// A console reporter that also keeps one figure per benchmark, for the ratios the
// benchmark programs print at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Keeps, for each benchmark, the median of its repetitions where there are several, else
// its one figure: the CPU time per item where it counts items (a batch per iteration),
// else per iteration. CPU time, so that other work on a busy machine disturbs it less.
class RatioReporter : public benchmark::ConsoleReporter {
  // A run that failed or was skipped has no figure. Google Benchmark 1.8 replaced
  // Run::error_occurred (1.7, Debian 12) with Run::skipped (1.9, Debian 13); the template
  // defers the check to whichever member the installed version has.
  template <typename R> static bool Failed(const R &Run) {
    if constexpr (requires { Run.skipped; })
      return static_cast<bool>(Run.skipped);
    else
      return Run.error_occurred;
  }

public:
  void ReportRuns(const std::vector<Run> &Runs) override {
    ConsoleReporter::ReportRuns(Runs);
    for (const Run &R : Runs) {
      const bool Median = R.run_type == Run::RT_Aggregate && R.aggregate_name == "median";
      if (Failed(R) || (R.run_type == Run::RT_Aggregate && !Median))
        continue;
      const auto Items = R.counters.find("items_per_second");
      const double Seconds = Items != R.counters.end()
                                 ? 1.0 / Items->second.value
                                 : R.cpu_accumulated_time / static_cast<double>(R.iterations);
      const std::string Name = R.run_name.str();
      if (Median || !Medians.count(Name))
        (Median ? Medians : Singles)[Name] = Seconds;
    }
  }
  double Time(const std::string &Name) const {
    for (const auto *Figures : {&Medians, &Singles})
      if (const auto It = Figures->find(Name); It != Figures->end())
        return It->second;
    return 0;
  }

private:
  std::map<std::string, double> Medians, Singles;
};
