#include "results.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>

#include "names.h"

namespace orvik::bench {

void CollectingReporter::ReportRuns(const std::vector<Run>& runs) {
  std::vector<Run> shown;
  for (const Run& run : runs) {
    if (run.error_occurred) {
      shown.push_back(run);
      continue;
    }
    if (run.run_type == Run::RT_Aggregate) {
      shown.push_back(run);
      continue;
    }
    if (run.repetitions <= 1) shown.push_back(run);
    const std::string name = run.run_name.function_name;
    const double ns = run.GetAdjustedCPUTime();  // in the run's time unit
    const double perIteration = ns * (run.time_unit == benchmark::kMillisecond   ? 1e6
                                      : run.time_unit == benchmark::kMicrosecond ? 1e3
                                      : run.time_unit == benchmark::kSecond      ? 1e9
                                                                                 : 1.0);
    auto [it, fresh] = figures_.try_emplace(name);
    Figure& f = it->second;
    f.cpuNs = fresh ? perIteration : std::min(f.cpuNs, perIteration);
    for (const auto& [key, counter] : run.counters) f.counters[key] = counter.value;
  }
  if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
}

const Figure* CollectingReporter::Find(const std::string& name) const {
  auto it = figures_.find(name);
  return it == figures_.end() ? nullptr : &it->second;
}

std::optional<double> FigureFromFile(const std::string& file, int n) {
  if (file.empty()) return std::nullopt;
  std::ifstream in(file);
  double v = 0;
  for (int i = 0; i <= n; ++i) {
    if (!(in >> v)) return std::nullopt;
  }
  return v;
}

Budget atMost(std::string what, std::optional<double> v, std::string unit, double limit,
              bool strict) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s %g", strict ? "<" : "≤", limit);
  Budget b{std::move(what), v, std::move(unit), buf, false};
  if (v) b.ok = strict ? *v < limit : *v <= limit;
  return b;
}

namespace {

std::optional<double> counter(const CollectingReporter& r, const char* name, const char* key) {
  const Figure* f = r.Find(name);
  if (f == nullptr) return std::nullopt;
  auto it = f->counters.find(key);
  if (it == f->counters.end()) return std::nullopt;
  return it->second;
}

// A figure shown beside the budgets without one of its own.
Budget info(std::string what, std::optional<double> v, std::string unit) {
  return Budget{std::move(what), v, std::move(unit), "", true};
}

// a ÷ b, when both were measured and b is not 0.
std::optional<double> ratio(std::optional<double> a, std::optional<double> b) {
  if (!a || !b || *b <= 0) return std::nullopt;
  return *a / *b;
}

std::optional<double> kBToMB(std::optional<double> kB) {
  if (!kB) return std::nullopt;
  return *kB / 1024;
}

// Pads to a display width; the table's texts hold multi-byte signs.
std::string pad(const std::string& s, std::size_t width) {
  std::size_t cols = 0;
  for (const unsigned char c : s) cols += (c & 0xC0) != 0x80;
  return cols >= width ? s : s + std::string(width - cols, ' ');
}

// Budgets of tui/bytes_per_refresh_by_panel: about 1.2 times what the cell
// run encoder writes there (charts 337 B, metrics 78 B), and where it writes
// nothing (the ages in the header and status bar keep their text) a short
// line's worth, so that a panel that starts to repaint shows.
const std::map<std::string, double> panelBytes = {
    {"header", 60}, {"charts", 420}, {"metrics", 100}, {"status", 60}};

}  // namespace

std::vector<Budget> ComputeBudgets(const CollectingReporter& r, const std::string& idleCPUFile,
                                   const std::string& idleHugeCPUFile,
                                   const std::string& idleFollowCPUFile,
                                   const std::string& idleJobsCPUFile,
                                   const std::string& idleJobsWriterCPUFile,
                                   const LiveFiles& live) {
  using namespace names;
  std::vector<Budget> out;
  out.push_back(atMost("first refresh pass ÷ bare SQLite stepping", counter(r, firstPass, "ratio"),
                       "×", 1.5));
  out.push_back(info("  its event reads alone ÷ bare event stepping",
                     counter(r, firstPassEvents, "ratio"), "×"));
  out.push_back(atMost("steady-state pass ÷ job query with correlated counts",
                       counter(r, steadyPass, "ratio"), "×", 1.3));
  out.push_back(atMost("steady pass, 10 000 000 ÷ 10 000 events",
                       counter(r, steadyHugeVsSmall, "ratio"), "×", 1.5));
  out.push_back(
      atMost("pass, two 250 MB values ÷ none", counter(r, hugeValuePass, "ratio"), "×", 1.5));
  out.push_back(
      atMost("catch-up of a 1 000 000-event job, s", counter(r, catchUp, "seconds"), "s", 15));
  out.push_back(info("  its passes", counter(r, catchUp, "passes"), ""));
  out.push_back(info("applyRefresh of the first pass, ms", counter(r, applyFirstPass, "ms"), "ms"));
  out.push_back(
      atMost("frame, 20 000 ÷ 200 points per series", counter(r, frames, "ratio"), "×", 3));
  out.push_back(atMost("frame, 10 M points thinned ÷ 20 000 points",
                       counter(r, thinnedFrame, "ratio"), "×", 1.2));
  out.push_back(atMost("thinned history of a 10 M-point series",
                       counter(r, historyMemory, "history_kib"), "KiB", 64));
  out.push_back(info("  the whole series, kept points included",
                     counter(r, historyMemory, "series_kib"), "KiB"));
  out.push_back(atMost("frame, 20 000 points, smoothing and log ÷ plain",
                       counter(r, modesFrame, "ratio"), "×", 1.5));
  out.push_back(
      info("  series transformed, over all its frames", counter(r, modesFrame, "transforms"), ""));
  out.push_back(atMost("bytes written, refresh age changed", counter(r, ageOnlyFrame, "bytes"), "B",
                       400, true));
  out.push_back(
      atMost("bytes written, unchanged frame", counter(r, unchangedFrame, "bytes"), "B", 0));
  out.push_back(atMost(
      "bytes written, one line changed ÷ that line",
      [&]() -> std::optional<double> {
        auto bytes = counter(r, oneLineFrame, "bytes");
        auto line = counter(r, oneLineFrame, "line_bytes");
        if (!bytes || !line || *line <= 0) return std::nullopt;
        return *bytes / *line;
      }(),
      "×", 1.1));
  // Bytes per refresh of a dashboard following four running jobs, by panel.
  const bool panelsMeasured = counter(r, bytesPerPanel, "total").has_value();
  out.push_back(info("bytes per refresh, whole frame", counter(r, bytesPerPanel, "total"), "B"));
  for (const char* panel : {"header", "jobs", "metrics", "charts", "lower", "status", "frame"}) {
    std::optional<double> v = counter(r, bytesPerPanel, panel);
    if (!v && panelsMeasured) v = 0.0;  // nothing written there
    const std::string what = std::string("  ") + panel;
    const auto limit = panelBytes.find(panel);
    out.push_back(limit == panelBytes.end() ? info(what, v, "B")
                                            : atMost(what, v, "B", limit->second));
  }
  out.push_back(atMost("resident memory per stored point",
                       counter(r, memoryPerPoint, "bytes_per_point"), "B", 64));
  // Twice the idle budget, measured side by side: a pass, its follow read
  // of at most LogTailBytes per file, and a frame, beside the idle pass and
  // frame.
  out.push_back(atMost("tick following a log at 10 MB/s ÷ idle tick",
                       counter(r, followGrowingLog, "ratio"), "×", 2));
  // Every running job's newest events are read on every pass, at the cost
  // of what each wrote since the last: a hundred cost at most twice one.
  out.push_back(atMost("tick, 100 running jobs at 20 events/s ÷ 1 such job",
                       counter(r, manyRunningJobs, "ratio"), "×", 2));
  // The frame budget: at most 3 × the 200-point frame.
  out.push_back(atMost("frame searching 10 000 log lines ÷ 200-point frame",
                       counter(r, searchFrame, "ratio"), "×", 3));
  out.push_back(atMost("steady pass, 16 homes ÷ one home of all their jobs",
                       counter(r, fleetPass, "ratio"), "×", 2));
  out.push_back(atMost("idle refresh over the serving protocol, request",
                       counter(r, fleetIdleBytes, "request_bytes"), "B", 200));
  out.push_back(atMost("idle refresh over the serving protocol, reply",
                       counter(r, fleetIdleBytes, "reply_bytes"), "B", 200));
  out.push_back(atMost("mirror tail read, 1 GB ÷ 1 MB", counter(r, mirrorTail, "ratio"), "×", 1.2));
  out.push_back(atMost("log tail read, 1 GB ÷ 1 MB", counter(r, logTail, "ratio"), "×", 1.2));
  out.push_back(
      atMost("idle `orvik monitor`, CPU of one core", FigureFromFile(idleCPUFile), "%", 1, true));
  out.push_back(atMost("idle, 10M-event home, writer at 20 events/s",
                       FigureFromFile(idleHugeCPUFile), "%", 1, true));
  // Twice the idle budget: a log tail read of at most LogTailBytes per pass.
  out.push_back(atMost("idle, log pane following a log at 100 lines/s",
                       FigureFromFile(idleFollowCPUFile), "%", 2, true));
  out.push_back(atMost("idle, 100 000 jobs", FigureFromFile(idleJobsCPUFile), "%", 1, true));
  out.push_back(atMost("idle, 100 000 jobs, a job started every 0.2 s",
                       FigureFromFile(idleJobsWriterCPUFile), "%", 2, true));
  // The budgets: 0.6 of the 5.7 KB/s that rewriting each changed line costs
  // on this demo, and 0.7 % of a core.
  out.push_back(atMost("demo, terminal bytes per second", FigureFromFile(live.demo), "B/s", 3420));
  out.push_back(atMost("demo, CPU of one core", FigureFromFile(live.demo, 1), "%", 0.7));
  out.push_back(atMost("demo, log pane following, terminal bytes per second",
                       FigureFromFile(live.demoFollow), "B/s", 3420));
  out.push_back(info("  its CPU of one core", FigureFromFile(live.demoFollow, 1), "%"));
  // Nothing changing, 3 running jobs (a pass every 250 ms): a pass finds
  // that out by its change checks alone, whatever the size of the home.
  const auto small = FigureFromFile(live.idleRunning, 0);
  const auto large = FigureFromFile(live.idleRunning, 2);
  out.push_back(atMost("idle, 100 jobs, 3 running, CPU of one core", small, "%", 0.5, true));
  out.push_back(atMost("idle, 100 000 jobs, 3 running, CPU of one core", large, "%", 0.5, true));
  out.push_back(atMost("  100 000 ÷ 100 jobs, side by side", ratio(large, small), "×", 1.2));
  // The monitor and htop on the same demo over the same 30 s.
  const auto ownCPU = FigureFromFile(live.htop, 1);
  const auto htopCPU = FigureFromFile(live.htop, 2);
  out.push_back(atMost("demo beside htop, CPU ÷ htop's", ratio(ownCPU, htopCPU), "×", 1));
  out.push_back(info("  monitor's CPU of one core", ownCPU, "%"));
  out.push_back(info("  htop's CPU of one core", htopCPU, "%"));
  out.push_back(
      atMost("  monitor's terminal bytes per second", FigureFromFile(live.htop, 0), "B/s", 2000));
  out.push_back(
      atMost("  monitor's resident memory", kBToMB(FigureFromFile(live.htop, 3)), "MB", 8));
  out.push_back(info("  htop's resident memory", kBToMB(FigureFromFile(live.htop, 4)), "MB"));
  // Held flat over half an hour of a service that never stops starting jobs
  // (make soak; not run by make bench).
  out.push_back(atMost("churn soak, RSS of the last 10 min ÷ the first",
                       FigureFromFile(live.churnSoak, 0), "×", 1.1));
  out.push_back(atMost("churn soak, CPU of the last 10 min ÷ the first",
                       FigureFromFile(live.churnSoak, 1), "×", 1.1));
  out.push_back(atMost("1 MB paste as keys, CPU", FigureFromFile(live.paste), "s", 1, true));
  out.push_back(atMost("  ctrl+c after it, until the monitor quits", FigureFromFile(live.paste, 1),
                       "ms", 200));
  out.push_back(atMost("1 MB bracketed paste, CPU", FigureFromFile(live.paste, 2), "s", 1, true));
  out.push_back(atMost("  ctrl+c after it, until the monitor quits", FigureFromFile(live.paste, 3),
                       "ms", 200));
  return out;
}

bool PrintBudgets(const std::vector<Budget>& budgets) {
  bool allOK = true;
  std::printf("\n%s%s%s%s\n", pad("budget", 52).c_str(), pad("measured", 14).c_str(),
              pad("limit", 10).c_str(), "verdict");
  std::printf("%s\n", std::string(84, '-').c_str());
  for (const Budget& b : budgets) {
    char value[48] = "-";
    if (b.measured) std::snprintf(value, sizeof value, "%.3g %s", *b.measured, b.unit.c_str());
    const char* verdict = !b.measured ? "not run" : b.limit.empty() ? "info" : b.ok ? "ok" : "over";
    if (b.measured && !b.ok) allOK = false;
    std::printf("%s%s%s%s\n", pad(b.what, 52).c_str(), pad(value, 14).c_str(),
                pad(b.limit.empty() ? "-" : b.limit, 10).c_str(), verdict);
  }
  return allOK;
}

}  // namespace orvik::bench
