// How a run whose values went NaN or infinite shows: the latest value in the
// metrics panel, the chart title and the "z" table, the mark where its line
// stopped, and the mark of its row in the jobs list.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "chart_fixture.h"
#include "frame_fixture.h"
#include "jobs_fixture.h"
#include "monitor/model/keys.h"
#include "monitor/view/chart_title.h"
#include "monitor/view/charts.h"
#include "monitor/view/colors.h"
#include "monitor/view/compact_fmt.h"
#include "monitor/view/jobs_panel.h"
#include "monitor/view/metrics_panel.h"
#include "monitor/view/plain_text.h"
#include "monitor/view/view.h"
#include "tui/style.h"
#include "tui/width.h"

namespace orvik::monitor {
namespace {

using namespace std::chrono_literals;
using charttest::xy;
using plain::plainLines;
using plain::stripSGR;

constexpr double divNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double divInf = std::numeric_limits<double>::infinity();

std::string failureFg(bool dark) {
  return charttest::hexOf(statusColor("failed", dark));
}

// Points at x 0, 1, ... with the given values.
std::vector<xy> stepsOf(const std::vector<double>& ys) {
  std::vector<xy> out;
  for (std::size_t i = 0; i < ys.size(); ++i) out.push_back({static_cast<double>(i), ys[i]});
  return out;
}

std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Two running jobs; run-a's loss went NaN after ten finite values, run-b's
// stayed finite. run-a is selected and pinned.
Model divergedRun() {
  Model m = frametest::sized(160, 48);
  m.loading = false;
  m.lastRefresh = frametest::fixedNow - 250ms;
  m.plotOf = chartPlot;
  for (const char* id : {"run-a", "run-b"}) m.jobs.push_back(charttest::job(id, id));
  for (std::size_t i = 0; i < m.jobs.size(); ++i) m.jobByID[m.jobs[i].JobID] = static_cast<int>(i);
  m.selected = 0;
  m.pinned["run-a"] = true;
  std::vector<double> loss = {4, 3.2, 2.5, 2.1, 1.8, 1.6, 1.5, 1.4, 1.35, 1.3};
  for (int i = 0; i < 5; ++i) loss.push_back(divNaN);
  charttest::addSeries(m, "run-a", "loss", stepsOf(loss));
  charttest::addSeries(m, "run-b", "loss", stepsOf({3, 2.6, 2.2, 2, 1.9}));
  return m;
}

TEST(DivergedRun, FiveNaNLossesShowAsNaNEverywhereTheLatestValueIs) {
  const Model m = divergedRun();
  const std::string styled = render(m);
  const std::vector<std::string> lines = plainLines(styled);
  const std::string text = charttest::join(lines);

  // The metrics panel's latest loss and the chart title's readout.
  bool panelRow = false;
  for (const std::string& line : lines) {
    const std::size_t at = line.find("loss                 NaN");
    panelRow = panelRow || at != std::string::npos;
  }
  EXPECT_TRUE(panelRow) << text;
  EXPECT_NE(text.find("run-a: NaN"), std::string::npos) << text;
  // Both in the failure colour.
  const std::string failed = tui::Style().Foreground(statusColor("failed", m.dark)).Render("NaN");
  EXPECT_GE(occurrences(styled, failed), 2u);

  // The row of run-a is marked, run-b's is not; the line stops with a mark.
  EXPECT_EQ(occurrences(text, "diverged"), 1u) << text;
  EXPECT_EQ(occurrences(text, "◆"), 1u) << text;
  // Nothing else reads a non-finite number: the axes span the finite values.
  for (const char* word : {"nan", "inf", "Inf"}) {
    EXPECT_EQ(text.find(word), std::string::npos) << word << "\n" << text;
  }
}

TEST(DivergedRun, WithoutANonFiniteValueTheFrameIsAsBefore) {
  Model diverged = divergedRun();
  Model healthy = diverged;
  std::vector<Point>& loss = healthy.points[SeriesKey{"run-a", "loss"}];
  loss.resize(10);
  const std::string text = charttest::join(plainLines(render(healthy)));
  EXPECT_EQ(text.find("diverged"), std::string::npos);
  EXPECT_EQ(text.find("NaN"), std::string::npos);
  EXPECT_EQ(text.find("◆"), std::string::npos);
}

// The line ends at its last finite value; the mark says how it went on:
// at the top edge for +Inf, at the bottom for -Inf, at the last finite
// value for NaN, in the failure colour.
TEST(DivergedChart, MarksWhereTheSeriesStoppedBeingFinite) {
  struct Case {
    const char* name;
    std::vector<double> ys;
    const char* mark;
    bool top;  // on the top plot row, else the bottom one
  };
  const Case cases[] = {
      {"+Inf", {1, 2, 3, divInf}, "▲", true},
      {"-Inf", {1, 2, 3, -divInf}, "▼", false},
      {"NaN after a rise", {1, 2, 3, divNaN}, "◆", true},
      {"NaN after a fall", {3, 2, 1, divNaN, divNaN}, "◆", false},
      {"NaN after a fall, a dense series",
       [] {
         std::vector<double> ys;
         for (int i = 0; i < 3000; ++i) ys.push_back(3 - i / 1500.0);
         ys.push_back(divNaN);
         return ys;
       }(),
       "◆", false},
  };
  const chartRect cr = charttest::cell(0, 0, 40, 10);
  for (const Case& c : cases) {
    for (const bool dark : {false, true}) {
      Model m = charttest::modelOf({"a"});
      m.dark = dark;
      charttest::addSeries(m, "a", "loss", stepsOf(c.ys));
      const std::vector<std::string> lines = plainLines(renderChart(m, cr, slotMap{}));
      const std::string all = charttest::join(lines);
      ASSERT_EQ(occurrences(all, c.mark), 1u) << c.name << "\n" << all;
      const int row = c.top ? 1 : cr.h - 4;
      EXPECT_NE(lines[static_cast<std::size_t>(row)].find(c.mark), std::string::npos)
          << c.name << "\n"
          << all;
      // The mark is in the failure colour.
      const auto grid = charttest::gridOf(renderChart(m, cr, slotMap{}));
      bool coloured = false;
      for (const auto& cell : grid[static_cast<std::size_t>(row)]) {
        coloured = coloured || (cell.glyph == c.mark && cell.fg == failureFg(dark));
      }
      EXPECT_TRUE(coloured) << c.name;
      for (const char* word : {"nan", "inf", "Inf", "NaN"}) {
        EXPECT_EQ(all.find(word), std::string::npos) << c.name << ": " << word << "\n" << all;
      }
    }
  }
}

// Smoothing and the log axis pass the values that are not finite through:
// the range stays finite, the average after them is not poisoned, and the
// mark still shows where the line stopped.
TEST(DivergedChart, TheModesKeepTheRangeFiniteAndTheMark) {
  struct Case {
    const char* name;
    int smoothing;
    bool log;
    std::vector<double> ys;
    const char* mark;
  };
  const Case cases[] = {
      {"smoothed, +Inf", 2, false, {1, 2, 3, divInf, 2, divInf}, "▲"},
      {"smoothed, NaN", 1, false, {1, 2, 3, divNaN}, "◆"},
      {"log axis, -Inf", 0, true, {1, 10, 100, -divInf}, "▼"},
      {"log axis and smoothed, NaN", 1, true, {1, 10, 100, divNaN}, "◆"},
  };
  const chartRect cr = charttest::cell(0, 0, 40, 10);
  for (const Case& c : cases) {
    Model m = charttest::modelOf({"a"});
    charttest::select(m, "a");
    charttest::addSeries(m, "a", "loss", stepsOf(c.ys));
    m.modes.smoothing = c.smoothing;
    if (c.log) m.modes.logMetrics.insert("loss");
    const std::string all = charttest::join(plainLines(renderChart(m, cr, slotMap{})));
    EXPECT_GE(occurrences(all, c.mark), 1u) << c.name << "\n" << all;
    for (const char* word : {"nan", "inf"}) {
      EXPECT_EQ(all.find(word), std::string::npos) << c.name << ": " << word << "\n" << all;
    }
  }
}

TEST(DivergedChart, ASeriesOfNothingButNaNHasAWindowAndNoLine) {
  Model m = charttest::modelOf({"a"});
  charttest::select(m, "a");
  charttest::addSeries(m, "a", "loss", stepsOf({divNaN, divNaN}));
  const chartRect cr = charttest::cell(0, 0, 40, 10);
  const std::vector<std::string> lines = plainLines(renderChart(m, cr, slotMap{}));
  EXPECT_TRUE(lines[0].starts_with("╭─ loss  a: NaN ─")) << charttest::join(lines);
  // Nothing finite to end: no mark, no line, no selected-job dot.
  for (const char* glyph : {"◆", "●"}) {
    EXPECT_EQ(charttest::join(lines).find(glyph), std::string::npos) << glyph;
  }
}

TEST(DivergedValues, ReadNaNAndSignedInfinities) {
  struct Case {
    double v;
    const char* want;
  };
  const Case cases[] = {{divNaN, "NaN"}, {divInf, "+Inf"}, {-divInf, "-Inf"}};
  for (const Case& c : cases) {
    EXPECT_EQ(compactFmt(c.v), c.want);

    Model m = jobstest::withJobs({jobstest::job("j", "train")});
    m.points[SeriesKey{"j", "loss"}] = {MakePoint("e1", 1, 1, 0.5), MakePoint("e2", 2, 2, c.v)};
    m.points[SeriesKey{"j", "progress.percent"}] = {MakePoint("e1", 1, 1, c.v)};
    m.metrics = {"loss", "progress.percent"};
    m.pinned["j"] = true;
    const std::vector<std::string> rows = plainLines(renderMetrics(m, rect{0, 0, 40, 12}));
    const std::string panel = charttest::join(rows);
    EXPECT_NE(panel.find(std::string("loss                 ") + c.want), std::string::npos)
        << panel;
    EXPECT_NE(panel.find(std::string("progress.percent     ") + c.want), std::string::npos)
        << panel;
    // The pinned job's progress reads the value, not a percentage of it.
    EXPECT_NE(panel.find(std::string("P train ") + c.want), std::string::npos) << panel;
    EXPECT_EQ(panel.find("%"), std::string::npos) << panel;

    // The jobs list's progress row reads it too, beside an empty bar.
    const std::string progressRow = stripSGR(jobBlock(m, 0, 32)[1]);
    EXPECT_EQ(progressRow.substr(progressRow.find(' ', 2)),
              std::string(" ") + c.want + std::string(4 - std::string(c.want).size(), ' '))
        << progressRow;

    const std::string title =
        stripSGR(chartTitle(m, "loss", {drawJob{&m.jobs[0], 0, false}}, 0, 0, 10, 0));
    EXPECT_EQ(title, std::string("loss  train: ") + c.want);
  }
}

TEST(DivergedRun, TheZoomTableReadsTheLatestValueAndFiniteExtremes) {
  Model m = divergedRun();
  m.focus = focus::focusCharts;
  m.chartFocus = 0;
  m = handleKey(std::move(m), tui::KeyMsg{"z"}).first;
  const std::vector<std::string> lines = plainLines(render(m));
  std::string rowA;
  for (const std::string& line : lines) {
    if (line.find("●run-a") != std::string::npos) rowA = line;
  }
  ASSERT_FALSE(rowA.empty()) << charttest::join(lines);
  EXPECT_NE(rowA.find("●run-a  NaN     1.3 at 9  4 at 0  15"), std::string::npos) << rowA;
}

// The mark stands where "stalled" would: a run whose numbers broke is the
// thing to look at, whether or not it also went quiet.
TEST(DivergedRow, MarksTheFactsRowBeforeAStall) {
  const auto stallNow = std::chrono::system_clock::time_point(1'700'000'000s);
  JobSummary quiet = jobstest::job("a");
  quiet.EventCount = 12;
  quiet.ExitCode = 3;
  for (int i = 0; i < 9; ++i) quiet.RecentEventTimes.push_back(stallNow - 7min - i * 1s);
  JobSummary fresh = quiet;
  fresh.JobID = "b";
  fresh.RecentEventTimes.clear();
  for (int i = 0; i < 9; ++i) fresh.RecentEventTimes.push_back(stallNow - 1s - i * 1s);
  Model m = jobstest::withJobs({quiet, fresh});
  m.now = [stallNow] { return stallNow; };
  m.metrics = {"loss"};
  for (const char* id : {"a", "b"}) {
    m.points[SeriesKey{id, "loss"}] = {MakePoint("e1", 1, 1, 0.5), MakePoint("e2", 2, 2, -divInf)};
  }
  const std::string want = "  evt 12 · exit 3       diverged";
  for (const int i : {0, 1}) {
    const std::vector<std::string> rows = jobBlock(m, i, 32);
    EXPECT_EQ(stripSGR(rows[2]), want) << i;
    EXPECT_EQ(tui::Width(rows[2]), 32) << i;
  }
  // Recovered: the stall shows again, and the fresh job has no mark.
  for (const char* id : {"a", "b"})
    m.points[SeriesKey{id, "loss"}].push_back(MakePoint("e3", 3, 3, 0.4));
  EXPECT_EQ(stripSGR(jobBlock(m, 0, 32)[2]), "  evt 12 · exit 3  stalled 7m00s");
  EXPECT_EQ(stripSGR(jobBlock(m, 1, 32)[2]), "  evt 12 · exit 3               ");
}

}  // namespace
}  // namespace orvik::monitor
