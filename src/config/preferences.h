#pragma once
// The user's preferences for the dashboard: what the settings file holds and
// what saving writes back. Plain values; reading and writing the file is the
// settings module's, applying them the model's.

#include <string>
#include <vector>

namespace orvik {

// Which colours the dashboard draws in: as the terminal's background says,
// or always those of a dark or a light one.
enum class ThemeChoice : int { Auto = 0, Dark = 1, Light = 2 };

// How tall the chart grid's cells are at least: the grid that fits every
// metric it can (5 rows), 10 rows, or 16 rows.
enum class ChartHeight : int { Grid = 0, Tall = 1, Taller = 2 };
inline constexpr int chartHeightCount = 3;

// What the charts' x axis counts: steps, time since the job started, or the
// wall clock.
enum class XAxisChoice : int { Step = 0, SinceStart = 1, Clock = 2 };

struct Preferences {
  ThemeChoice theme = ThemeChoice::Auto;
  ChartHeight chartHeight = ChartHeight::Grid;
  bool lowerPane = true;
  // Metrics drawn ahead of the others, first first; the rest follow sorted.
  std::vector<std::string> metricOrder;
  std::vector<std::string> hiddenMetrics;
  // Metrics named progress.* go after all others.
  bool progressLast = false;
  // 0 off, 1 and 2 the two smoothing weights.
  int smoothing = 0;
  std::vector<std::string> logMetrics;
  XAxisChoice xAxis = XAxisChoice::Step;
  bool bell = false;
  // Run on each signal of the bell when ORVIK_NOTIFY_COMMAND is not set.
  std::string notifyCommand;
  // The homes watched when no `--home` is given, each as `--home` takes it;
  // none means the one state home.
  std::vector<std::string> homes;

  friend bool operator==(const Preferences&, const Preferences&) = default;
};

}  // namespace orvik
