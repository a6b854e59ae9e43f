#pragma once
// What the benchmarks measured, gathered while they run, and the budget
// table printed after the last one.

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvik::bench {

// One benchmark's figure: the least CPU time of one iteration over its
// repetitions (noise on a shared machine only ever adds time), and its
// counters as the last repetition reported them.
struct Figure {
  double cpuNs = 0;
  std::map<std::string, double> counters;
};

// Passes every run to the console reporter (aggregates only, when a
// benchmark repeats) and keeps the figures by benchmark name.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;

  const Figure* Find(const std::string& name) const;

 private:
  std::map<std::string, Figure> figures_;
};

// One line of the budget table.
struct Budget {
  std::string what;
  std::optional<double> measured;  // nullopt: the benchmarks behind it did not run
  std::string unit;                // "×", "B", "%", ...
  std::string limit;               // the budget as printed, e.g. "≤ 1.5"
  bool ok = false;
};

// The n-th number (from 0) of a file a measurement of the real program wrote
// ("<percent> <seconds>" from bench/idle_cpu.sh, four figures from
// bench/paste_cpu.sh); nullopt when the file is not named or holds too few.
std::optional<double> FigureFromFile(const std::string& file, int n = 0);

// A budget line: the figure at most limit (below it, when strict).
Budget atMost(std::string what, std::optional<double> v, std::string unit, double limit,
              bool strict = false);

// Result files of the scripts that measure the real monitor in a terminal,
// each "" when not run: bench/demo_bytes.sh plain and with the log pane
// following, bench/paste_cpu.sh, bench/demo_vs_htop.sh, bench/churn_soak.sh,
// and bench/idle_cpu.sh over the 100-job home with 3 running jobs beside the
// 100 000-job one.
struct LiveFiles {
  std::string demo, demoFollow, paste, htop, churnSoak, idleRunning;
};

// The budgets computed from the figures; idleCPUFile holds the idle
// measurement of bench/idle_cpu.sh ("<percent> <seconds>"), when given.
std::vector<Budget> ComputeBudgets(const CollectingReporter& r, const std::string& idleCPUFile,
                                   const std::string& idleHugeCPUFile,
                                   const std::string& idleFollowCPUFile = "",
                                   const std::string& idleJobsCPUFile = "",
                                   const std::string& idleJobsWriterCPUFile = "",
                                   const LiveFiles& live = {});

// Prints the table; returns whether every measured budget holds.
bool PrintBudgets(const std::vector<Budget>& budgets);

}  // namespace orvik::bench
