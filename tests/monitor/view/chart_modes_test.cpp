// Charts under the modes: golden charts smoothed, on a log axis and over
// time, the title's notes and readout, and the axis labels.

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chart_fixture.h"
#include "monitor/model/chart_modes.h"
#include "monitor/model/chart_window.h"
#include "monitor/model/keys.h"
#include "monitor/model/palette.h"
#include "monitor/view/axis_labels.h"
#include "monitor/view/chart_title.h"
#include "monitor/view/charts.h"
#include "monitor/view/plain_text.h"

namespace orvik::monitor {
namespace {

using charttest::addSeries;
using charttest::cell;
using charttest::expectGolden;
using charttest::join;
using charttest::modelOf;
using charttest::renderOne;
using charttest::select;
using plain::plainLines;
using plain::stripSGR;

// A noisy falling line over steps 0 .. 15: 8, 4, 7, 3, ... down to 1.
Model noisy() {
  // Alternating 1.5 above and below a line that falls 0.4 per step, so i = 0 gives 9.5, i = 1
  // gives 6.1 and i = 15 gives 0.5: the bounds the smoothed golden's y labels span.
  Model m = modelOf({"a"});
  std::vector<charttest::xy> pts;
  for (int i = 0; i < 16; ++i)
    pts.push_back({double(i), 8.0 - i * 0.4 + (i % 2 == 0 ? 1.5 : -1.5)});
  addSeries(m, "a", "loss", pts);
  select(m, "a");
  return m;
}

// Points one event every 90 seconds from 2026-01-01T10:00:00Z.
Model timed() {
  Model m = modelOf({"a"});
  // Points go straight into the stored vector rather than through addSeries so each carries a
  // timestamp; x is 100 + i and y is 12 - i, so only the time axes tell the steps from the
  // seconds.
  std::vector<Point>& s = m.points[SeriesKey{"a", "loss"}];
  for (int i = 0; i < 12; ++i) {
    const int secs = i * 90;
    // Minutes and seconds come from the offset: i = 11 gives 990 seconds, written as minute 16,
    // second 30.
    const std::string at = fmt::format("2026-01-01T10:{:02}:{:02}Z", secs / 60, secs % 60);
    s.push_back(MakePoint("e", i, 100 + i, 12 - i, at));
  }
  m.metrics = {"loss"};
  return m;
}

TEST(ChartModesGolden, Smoothed) {
  Model m = noisy();
  // Smoothing level 2 is noted as "smooth 0.9", and the readout gives the raw last value 0.5 with
  // the smoothed value in parentheses.
  m.modes.smoothing = 2;
  expectGolden(renderOne(m, cell(0, 0, 40, 9)), {
                                                    "╭─ loss  smooth 0.9  a: 0.5 (4.065) ───╮",
                                                    "│ 9.5│ ⠈⢦⡀⢀⣠⡀  ⢀                       │",
                                                    "│7.25│  ⠈⢎⠝ ⠹⡒⡪⠋⢳⠤⠤⡴⣄⣀⣀⣀               │",
                                                    "│   5│       ⠑⠁  ⢣⠎ ⠘⡄⡜⠘⡍⠉⡹⠹⡒⠒⢒⢖⠤⠤⠤⠤⣀● │",
                                                    "│2.75│               ⠈  ⠘⠜  ⠱⣠⠊⠈⢆ ⡔⠱⡀  │",
                                                    "│ 0.5│                       ⠁  ⠈⠊  ⠱⡀ │",
                                                    "│    └─────────────────────────────────│",
                                                    "│     -0.75     4.406     9.562        │",
                                                    "╰──────────────────────────────────────╯",
                                                });
}

// A dense series under smoothing: the faint raw line beneath is one stroke
// per dot column from the least to the greatest raw value of its points, so
// it spans the whole swing while the smoothed line runs through the middle.
TEST(ChartModesGolden, SmoothedDenseSpread) {
  // Alternates around 5 with a swing of 4 for the first 300 points (9 and 1) and 1 afterwards (6
  // and 4); the last point, i = 599, is odd and reads 4.
  Model m = modelOf({"a"});
  std::vector<charttest::xy> pts;
  for (int i = 0; i < 600; ++i) {
    const double swing = i < 300 ? 4 : 1;
    pts.push_back({double(i), 5 + (i % 2 == 0 ? swing : -swing)});
  }
  addSeries(m, "a", "loss", pts);
  select(m, "a");
  m.modes.smoothing = 2;
  expectGolden(renderOne(m, cell(0, 0, 40, 9)), {
                                                    "╭─ loss  smooth 0.9  a: 4 (4.947) ─────╮",
                                                    "│9│ ⢸ ⢸⢸ ⡇⡇⢸⣿ ⢸⢸ ⡇⡇ ⡇                  │",
                                                    "│7│ ⢸⡆⣾⢸⢰⡇⡇⢸⣿ ⣾⢸ ⡇⡇⢰⡇⡀⢀⢀ ⣀⡀ ⡀⡀⢀⢀ ⢀⡀ ⡀  │",
                                                    "│5│ ⢸⠷⣿⢾⢾⡷⡷⡾⣿⠶⣿⢾⢶⡷⡷⢾⡷⣷⢾⢾⢶⡿⡷⡶⡷⡷⣾⢾⢶⢾⢷⡶⡷● │",
                                                    "│3│ ⢸⢀⢿⢸⡸⡇⡇⡇⣿⢀⢿⢸⢸⡇⡇⡸⡇⠉⠈⠈⠈⠁⠁⠁⠁⠁⠉⠈⠈⠈⠈⠁⠁  │",
                                                    "│1│ ⢸⢸⢸⢸⡇⡇⡇⡇⣿⢸⢸⢸⢸⡇⡇⡇⡇                  │",
                                                    "│ └────────────────────────────────────│",
                                                    "│  -29.95    158.3     346.6     534.8 │",
                                                    "╰──────────────────────────────────────╯",
                                                });
}

TEST(ChartModesGolden, LogAxis) {
  Model m = modelOf({"a"});
  // The 0 and the -5 cannot sit on a log axis, so the title counts "2 ≤0 hidden" and the drawn
  // range runs only from 0.1 to 1000.
  addSeries(m, "a", "loss", {{0, 1000}, {1, 0}, {2, 100}, {3, -5}, {4, 10}, {5, 1}, {6, 0.1}});
  m.modes.logMetrics.insert("loss");
  expectGolden(renderOne(m, cell(0, 0, 40, 9)), {
                                                    "╭─ loss  log  2 ≤0 hidden ─────────────╮",
                                                    "│1000│ ⠈⠑⠒⠢⠤⢄⣀⡀                        │",
                                                    "│ 100│        ⠈⠉⠑⠒⠢⠤⢄⣀⡀                │",
                                                    "│  10│                ⠈⠉⠑⠒⠢⠤⣀          │",
                                                    "│   1│                       ⠉⠑⠢⢄⡀     │",
                                                    "│1e-1│                           ⠈⠑⠢⢄⡀ │",
                                                    "│    └─────────────────────────────────│",
                                                    "│     -0.3 0.7312    2.794     4.856   │",
                                                    "╰──────────────────────────────────────╯",
                                                });
}

// The y labels of a log axis, top row first: "" where a row has none.
std::vector<std::string> yLabels(const std::string& chart) {
  // Plain lines of a chart are the title, the plot rows, the x axis line, the x labels and the
  // bottom border; the loop takes only the plot rows, and the i + 3 test avoids an unsigned
  // underflow on short output.
  std::vector<std::string> out;
  const std::vector<std::string> lines = plainLines(chart);
  for (std::size_t i = 1; i + 3 < lines.size(); ++i) {
    // Drops the left border, keeps what lies before the plot's own border and trims the
    // right-aligned padding.
    const std::string inner = lines[i].substr(std::string("│").size());
    std::string label = inner.substr(0, inner.find("│"));
    label.erase(0, label.find_first_not_of(' '));
    out.push_back(label);
  }
  return out;
}

// Decades label the rows that draw them once the range spans one; a narrower
// range keeps evenly spaced values, and a range of many decades labels every
// few of them.
TEST(ChartModes, LogAxisLabelsFallOnDecades) {
  struct Case {
    std::string name;
    std::vector<charttest::xy> pts;
    std::vector<std::string> labels;
  };
  // A 12-high chart has 8 plot rows, hence 8 labels each. With no decade in range the labels keep
  // a constant ratio of about 1.486 (2, 2.972, 4.416, 6.563), and over sixty decades only every
  // twentieth decade is labelled.
  const std::vector<Case> cases = {
      {"one decade", {{0, 1}, {1, 4}, {2, 10}}, {"10", "", "", "", "", "", "", "1"}},
      {"three decades",
       {{0, 0.001}, {1, 0.5}, {2, 1}},
       {"1", "", "1e-1", "", "", "1e-2", "", "1e-3"}},
      {"zero decades", {{0, 2}, {1, 5}, {2, 8}}, {"", "6.563", "", "4.416", "", "2.972", "", "2"}},
      {"sixty decades", {{0, 1e-30}, {1, 1e30}}, {"", "1e20", "", "", "1", "", "1e-20", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m = modelOf({"a"});
    addSeries(m, "a", "loss", c.pts);
    m.modes.logMetrics.insert("loss");
    const std::string chart = renderOne(m, cell(0, 0, 40, 12));
    EXPECT_EQ(yLabels(chart), c.labels) << stripSGR(chart);
    // Whatever the labels, the title still carries the log note.
    EXPECT_NE(plainLines(chart)[0].find("loss  log"), std::string::npos);
  }
}

TEST(ChartModes, LogAxisOverValuesAllAtMostZeroSaysSo) {
  // Values 0 and -2 from a and -1 from b: the message counts all 3 across both jobs.
  Model m = modelOf({"a", "b"});
  addSeries(m, "a", "loss", {{0, 0}, {1, -2}});
  addSeries(m, "b", "loss", {{0, -1}});
  m.modes.logMetrics.insert("loss");
  const std::vector<std::string> lines = plainLines(renderOne(m, cell(0, 0, 60, 8)));
  EXPECT_EQ(lines[1], "│all 3 values ≤ 0: not shown on a log axis                 │");
  // Also when a stored window would otherwise draw an empty plot.
  m.views["loss"] = {0, 1};
  EXPECT_EQ(plainLines(renderOne(m, cell(0, 0, 60, 8)))[1], lines[1]);
  // With no plot drawn, chartPlot returns nothing, so clicks have no plot to map onto.
  EXPECT_FALSE(chartPlot(m, cell(0, 0, 60, 8))) << "nothing to click on";
}

// The same points over time: the line is the same, only the x labels read
// as durations or clock times.
TEST(ChartModesGolden, TimeAxes) {
  // The shared plot rows: the same points draw the same line on each x axis.
  const std::vector<std::string> plot = {
      "╭─ loss ───────────────────────────────╮", "│  12│ ⠈⠑⠢⠤⢄⣀⣀                         │",
      "│9.25│        ⠉⠒⠢⢄⣀                    │", "│ 6.5│             ⠉⠑⠒⠢⠤⢄⣀             │",
      "│3.75│                    ⠉⠑⠢⠤⣀        │", "│   1│                         ⠉⠉⠒⠒⠢⢄⡀ │",
      "│    └─────────────────────────────────│",
  };
  // The window opens 49.5 seconds before the first event, so the wall-clock axis starts one minute
  // earlier than the first event's minute, while time since start reads that margin as 0s.
  const std::vector<std::pair<chartAxis, std::string>> cases = {
      {chartAxis::sinceStart, "│     0s   2m   5m   8m   11m  13m  16m│"},
      {chartAxis::wallClock, "│     09:59     10:04     10:10        │"},
  };
  for (const auto& [axis, labels] : cases) {
    Model m = timed();
    m.modes.axis = axis;
    std::vector<std::string> want = plot;
    want.push_back(labels);
    want.push_back("╰──────────────────────────────────────╯");
    expectGolden(renderOne(m, cell(0, 0, 40, 9)), want);
  }
}

// Twelve points evenly over `span` seconds from 2026-01-01T10:00:00Z.
Model timedOver(long long span) {
  Model m = modelOf({"a"});
  std::vector<Point>& s = m.points[SeriesKey{"a", "loss"}];
  for (int i = 0; i < 12; ++i) {
    // Integer division spreads the offsets: with span 3600, i = 1 is 327 seconds, and i = 11 lands
    // exactly on span.
    const std::time_t t = 1767261600 + static_cast<std::time_t>(span * i / 11);
    std::tm utc{};
    // gmtime_r fills UTC fields; tm_year counts from 1900 and tm_mon from 0, hence the +1900 and
    // +1 below.
    gmtime_r(&t, &utc);
    const std::string at =
        fmt::format("{}-{:02}-{:02}T{:02}:{:02}:{:02}Z", utc.tm_year + 1900, utc.tm_mon + 1,
                    utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    s.push_back(MakePoint("e", i, 100 + i, 12 - i, at));
  }
  m.metrics = {"loss"};
  return m;
}

// The x labels of each time axis over an hour, two days and two years.
TEST(ChartModesGolden, TimeAxesOverAnHourTwoDaysTwoYears) {
  struct Case {
    long long span;
    chartAxis axis;
    std::string labels;
  };
  // As the span grows, time since start moves from minutes to hours and minutes to days and hours,
  // and the clock from minutes to date with time to date alone.
  const Case cases[] = {
      {3600, chartAxis::sinceStart, "│     0s      7m      17m     27m     38m     48m     58m  │"},
      {2 * 86400, chartAxis::sinceStart,
       "│     0s      6h00m   14h00m  22h00m  1d06h   1d14h   1d22h│"},
      {2 * 365 * 86400, chartAxis::sinceStart,
       "│     0s      87d01h  210d14h 334d03h 457d16h 581d05h      │"},
      {3600, chartAxis::wallClock, "│     09:57   10:07   10:17   10:27   10:37   10:47   10:57│"},
      {2 * 86400, chartAxis::wallClock,
       "│     01-01 07:36     01-01 23:50     01-02 16:05          │"},
      {2 * 365 * 86400, chartAxis::wallClock,
       "│     2025-11-25      2026-07-30      2027-04-04           │"},
  };
  for (const Case& c : cases) {
    Model m = timedOver(c.span);
    m.modes.axis = c.axis;
    const std::vector<std::string> lines = plainLines(renderOne(m, cell(0, 0, 60, 9)));
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[7], c.labels) << c.span << (c.axis == chartAxis::wallClock ? " clock" : "");
  }
}

TEST(ChartModes, RawLineIsFaintInTheSlotColourBeneathTheSmoothedOne) {
  Model m = noisy();
  const tui::Color colour = slotColor(AssignSlots(allChartJobIDs(m)).at("a"), m.dark);
  // SGR 2 (faint) followed by a 24-bit foreground in the job's slot colour, the exact prefix of
  // the raw line drawn under a smoothed one.
  const std::string faint = fmt::format("\x1b[2m\x1b[38;2;{};{};{}m", colour.r, colour.g, colour.b);
  EXPECT_EQ(renderOne(m, cell(0, 0, 40, 9)).find(faint), std::string::npos);
  m.modes.smoothing = 1;
  // Smoothing off draws no faint raw line; any smoothing level adds it.
  EXPECT_NE(renderOne(m, cell(0, 0, 40, 9)).find(faint), std::string::npos);
}

TEST(ChartModes, TitleNotesAndReadout) {
  struct Case {
    std::string name;
    int smoothing;
    bool log;
    std::string want;
  };
  // Values 1, 2, 0, 4 at steps 0 .. 3.
  const std::vector<Case> cases = {
      {"off", 0, false, "m  a: 4"},
      {"light", 1, false, "m  smooth 0.6  a: 4 (2.268)"},
      {"strong", 2, false, "m  smooth 0.9  a: 4 (1.846)"},
      {"log", 0, true, "m  log  1 ≤0 hidden  a: 4"},
      {"both", 1, true, "m  smooth 0.6  log  1 ≤0 hidden  a: 4 (2.268)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m = modelOf({"a"});
    addSeries(m, "a", "m", {{0, 1}, {1, 2}, {2, 0}, {3, 4}});
    select(m, "a");
    m.modes.smoothing = c.smoothing;
    if (c.log) m.modes.logMetrics.insert("m");
    const std::vector<drawJob> draw = chartDrawJobs(m, "m", {}).draw;
    // A window of -10 .. 10 holds every point, so the readout is the last one, and width 0 keeps
    // the whole line.
    EXPECT_EQ(stripSGR(chartTitle(m, "m", draw, 0, -10, 10, 0)), c.want);
  }
}

TEST(ChartModes, MarkersAndClicksLandOnTheDrawnLine) {
  // On the log axis the crosshair at x 2 marks the point drawn at 10^1,
  // the top row of a chart spanning 10^-1 .. 10^1; the selected marker sits
  // on the last point, drawn at the bottom.
  Model m = modelOf({"a"});
  // The 0 is hidden on the log axis, leaving 0.1 .. 10 as the drawn span.
  addSeries(m, "a", "m", {{0, 1}, {1, 0}, {2, 10}, {3, 0.1}});
  select(m, "a");
  m.modes.logMetrics.insert("m");
  m.crosshair[m.metrics[0]] = 2;
  const std::vector<std::string> lines = plainLines(renderOne(m, cell(0, 0, 30, 8)));
  EXPECT_NE(lines[1].find("✕"), std::string::npos) << join(lines);
  EXPECT_NE(lines[4].find("●"), std::string::npos) << join(lines);
  EXPECT_EQ(lines[1].rfind("│  10│", 0), 0u) << join(lines);

  // On a time axis a click maps to seconds: the window spans the events.
  Model t = timed();
  t.modes.axis = chartAxis::sinceStart;
  const std::optional<xWindow> w = metricWindow(t, 0);
  ASSERT_TRUE(w);
  // The events run from 0 to 990 seconds and the window adds 5% of that, 49.5, on each side.
  EXPECT_DOUBLE_EQ(w->min, -49.5);
  EXPECT_DOUBLE_EQ(w->max, 1039.5);
  const chartRect cr = cell(0, 0, 48, 9);
  const std::optional<plotSpan> plot = chartPlot(t, cr);
  ASSERT_TRUE(plot);
  // The plot's left column maps to the window's minimum and the cell's last column, 47 in a
  // 48-wide cell, to its maximum.
  EXPECT_DOUBLE_EQ(*chartXAt(t, cr, plot->x), -49.5);
  EXPECT_DOUBLE_EQ(*chartXAt(t, cr, 47), 1039.5);
}

TEST(ChartModes, CyclingBackToOffDrawsTheChartAsBefore) {
  Model m = noisy();
  // A stored window that must survive the mode changes unaltered.
  m.views[m.metrics[0]] = {2, 9};
  const std::string before = renderOne(m, cell(0, 0, 40, 9));
  for (const char* key : {"m", "m", "m", "a", "a", "a"})
    m = handleKey(std::move(m), tui::KeyMsg{key}).first;
  m.modes.logMetrics.insert("loss");
  m.modes.logMetrics.erase("loss");
  EXPECT_EQ(renderOne(m, cell(0, 0, 40, 9)), before);
}

TEST(AxisLabels, DurationsAndClockTimes) {
  // Durations round to the nearest second: 59.6 rounds up to 1m, zero seconds are left off (12m),
  // -0.2 rounds to 0s without a sign, and a value too large to convert shows "?".
  const std::vector<std::pair<double, std::string>> durations = {
      {0, "0s"},
      {45.4, "45s"},
      {59.6, "1m"},
      {720, "12m"},
      {725, "12m05s"},
      {3900, "1h05m"},
      {86400 + 3 * 3600, "1d03h"},
      {-30, "-30s"},
      {-0.2, "0s"},
      {1e300, "?"},
  };
  for (const auto& [v, want] : durations) EXPECT_EQ(durationLabel(v), want) << v;
  const double t = 1767261600 + 5 * 60 + 30;  // 2026-01-01T10:05:30Z
  EXPECT_EQ(clockLabel(t, clockForm::minutes), "10:05");
  EXPECT_EQ(clockLabel(t, clockForm::seconds), "10:05:30");
  EXPECT_EQ(clockLabel(t, clockForm::date), "01-01 10:05");
  EXPECT_EQ(clockLabel(t, clockForm::year), "2026-01-01");
  EXPECT_EQ(clockLabel(1e300, clockForm::minutes), "?");

  // Seconds show only when the window is short enough to need them.
  SeriesMode clock{0, chartAxis::wallClock, false};
  EXPECT_EQ(labelsFor(clock, t, t + 599).x(t), "10:05:30");
  EXPECT_EQ(labelsFor(clock, t, t + 600).x(t), "10:05");
  EXPECT_EQ(labelsFor(clock, t, t + 86400).x(t), "10:05");
  EXPECT_EQ(labelsFor(clock, t, t + 86401).x(t), "01-01 10:05");
  EXPECT_EQ(labelsFor(clock, t, t + 365 * 86400 + 1).x(t), "2026-01-01");
  // Outside a log axis there is no y label function.
  EXPECT_FALSE(labelsFor(clock, t, t + 600).y);

  // Time since the start: the window's margin reads as the start, a window
  // panned far before it has no labels there, and long windows round.
  SeriesMode since{0, chartAxis::sinceStart, false};
  // Over a long window, 461 seconds (7m41s) rounds to 8m, and 3h28m20s in a two-day window rounds
  // to 3h00m; a short window keeps the seconds.
  EXPECT_EQ(labelsFor(since, -50, 1100).x(-50), "0s");
  EXPECT_EQ(labelsFor(since, -500, 600).x(-300), "");
  EXPECT_EQ(labelsFor(since, -50, 1100).x(461), "8m");
  EXPECT_EQ(labelsFor(since, -50, 500).x(461), "7m41s");
  EXPECT_EQ(labelsFor(since, 0, 2 * 86400).x(3 * 3600 + 1700), "3h00m");
  // With the log flag set, y values are exponents: -2 labels as 0.01.
  EXPECT_EQ(labelsFor(SeriesMode{0, chartAxis::step, true}, 0, 1).y(-2), "0.01");
}

}  // namespace
}  // namespace orvik::monitor
