// A run longer than the kept points: its chart spans it from the first step,
// the thinned part drawn as its envelope, and the "z" table's extremes and
// count are the whole run's, the crosshair naming a bucket where it falls on
// the thinned part.

#include "monitor/view/chart_history.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chart_fixture.h"
#include "frame_fixture.h"
#include "monitor/model/keys.h"
#include "monitor/view/charts.h"
#include "monitor/view/plain_text.h"

namespace orvik::monitor {
namespace {

// The loss of a long run: 10 at step 0, touching 0.001 at step 1000, then
// settling just above 0.53; appended as refresh passes do, in batches.
void addLongRun(Model& m, const std::string& id, std::int64_t steps) {
  StoredSeries& s = m.points[SeriesKey{id, "loss"}];
  std::vector<Point> batch;
  for (std::int64_t i = 0; i < steps; ++i) {
    const double y = i == 1000 ? 0.001 : 0.5332 + 9.4668 * std::exp(-static_cast<double>(i) / 200);
    batch.push_back(MakePoint("e", i + 1, static_cast<double>(i), y));
    if (batch.size() == 5000 || i + 1 == steps) {
      s.Append(std::move(batch), m.cfg.SeriesCap, m.cfg.GapFactor);
      batch.clear();
    }
  }
  m.metrics = {"loss"};
}

Model longRun() {
  Model m = frametest::sized(120, 40);
  m.loading = false;
  m.plotOf = chartPlot;
  m.jobs.push_back(charttest::job("run-a", "run-a"));
  m.jobByID["run-a"] = 0;
  addLongRun(m, "run-a", 300000);
  m.selected = 0;
  m.focus = focus::focusCharts;
  m.chartFocus = 0;
  return handleKey(std::move(m), tui::KeyMsg{"z"}).first;
}

// The table line of run-a, without its trailing spaces.
std::string tableRow(const Model& m) {
  for (std::string line : frametest::frame(m)) {
    if (line.find("●run-a") == std::string::npos || line.find("│") != std::string::npos) continue;
    return line.erase(line.find_last_not_of(' ') + 1);
  }
  return "";
}

TEST(ChartHistory, TheWholeRunIsChartedAndCounted) {
  const Model m = longRun();
  const chartPlan p = planChart(m, charttest::cell(0, 0, 120, 30), AssignSlots({"run-a"}));
  ASSERT_TRUE(p.window);
  EXPECT_LT(p.window->min, 0);
  EXPECT_GT(p.window->max, 299999);
  ASSERT_EQ(p.dom.series.size(), 1u);
  EXPECT_EQ(p.dom.series[0].buckets.front()->firstX, 0);
  EXPECT_EQ(p.dom.minY, 0.001);
  EXPECT_EQ(p.dom.maxY, 10);
  EXPECT_EQ(tableRow(m), " ●run-a  0.5332  0.001 at 1000  10 at 0  300000");
}

TEST(ChartHistory, TheCrosshairNamesABucketOnTheThinnedPart) {
  struct tc {
    const char* name;
    double at;
    const char* row;
  };
  const std::vector<tc> cases = {
      {"inside a bucket", 50000, " ●run-a  bucket 49152–50175: 0.5332…0.5332  0.001 at 1000"},
      {"on the bucket with the dip", 1000, " ●run-a  bucket 0–1023: 0.001…10"},
      {"on a kept point", 290000, " ●run-a  0.5332       0.001 at 1000  10 at 0  300000"},
  };
  for (const tc& c : cases) {
    SCOPED_TRACE(c.name);
    Model m = longRun();
    m.crosshair["loss"] = c.at;
    EXPECT_EQ(tableRow(m).rfind(c.row, 0), 0u) << tableRow(m);
  }
}

TEST(ChartHistory, AWindowOnTheThinnedPartShowsItsBuckets) {
  Model m = longRun();
  m.views["loss"] = {900, 1100};
  // No kept point is in view: the latest is the last bucket in view, and the
  // extremes and count are those of the buckets in view.
  EXPECT_EQ(tableRow(m), " ●run-a  bucket 1024–2047: 0.5335…0.5898  0.001 at 1000  10 at 0  2048");
}

TEST(ChartHistory, PointsReadAgainForTheWindowReplaceItsBuckets) {
  Model m = longRun();
  m.views["loss"] = {900, 1100};
  auto detail = std::make_shared<SeriesDetail>();
  detail->Req = DetailRequest{SeriesKey{"run-a", "loss"}, 1, 2048, 900, 1100, 100000};
  detail->Complete = true;
  for (std::int64_t i = 900; i <= 1100; ++i) {
    detail->Points.push_back(
        MakePoint("e", i + 1, static_cast<double>(i), i == 1000 ? 0.001 : 0.6 - 1e-4 * (i - 900)));
  }
  m.detail.held[detail->Req.Key] = detail;
  const chartPlan p = planChart(m, charttest::cell(0, 0, 120, 30), AssignSlots({"run-a"}));
  ASSERT_EQ(p.dom.series.size(), 1u);
  EXPECT_TRUE(p.dom.series[0].buckets.empty());
  EXPECT_EQ(p.dom.series[0].size(), 201u);
  EXPECT_EQ(p.dom.minY, 0.001);
  EXPECT_EQ(tableRow(m), " ●run-a  0.58    0.001 at 1000  0.6 at 900  201");

  // Read for another window, it stands for nothing here.
  m.views["loss"] = {950, 1100};
  EXPECT_FALSE(planChart(m, charttest::cell(0, 0, 120, 30), AssignSlots({"run-a"}))
                   .dom.series[0]
                   .buckets.empty());
}

TEST(ChartHistory, FallbackModeSaysTheZoomedPartIsThinned) {
  const std::string note = "thinned: the mirrors hold only the newest events";
  const auto shows = [&](const Model& m) {
    for (const std::string& line : frametest::frame(m)) {
      if (line.find(note) != std::string::npos) return true;
    }
    return false;
  };
  Model m = longRun();
  m.mode = "fallback";
  EXPECT_FALSE(shows(m)) << "not zoomed";
  m.views["loss"] = {900, 1100};
  EXPECT_TRUE(shows(m));
  m.views["loss"] = {290000, 295000};
  EXPECT_FALSE(shows(m)) << "only kept points in view";
  m.mode = "sqlite";
  m.views["loss"] = {900, 1100};
  EXPECT_FALSE(shows(m));
}

// A series drawn from buckets of one point each looks exactly like the same
// points kept: the line breaks where the stage changes, where x goes back
// and across a gap, on the thinned part as on the rest.
TEST(ChartHistory, BreaksHoldOnTheThinnedPart) {
  struct tc {
    const char* name;
    std::vector<charttest::xy> pts;
    std::vector<const char*> stages;
  };
  std::vector<charttest::xy> ramp;
  for (int i = 0; i < 40; ++i) ramp.push_back({double(i), double(i % 9)});
  std::vector<charttest::xy> back = ramp;
  for (int i = 15; i < 40; ++i) back[i].x = i - 10;
  std::vector<charttest::xy> gap = ramp;
  for (int i = 20; i < 40; ++i) gap[i].x = i + 60;
  std::vector<const char*> twoStages(40, "warmup");
  for (int i = 12; i < 40; ++i) twoStages[i] = "train";
  const std::vector<tc> cases = {
      {"one line", ramp, std::vector<const char*>(40, "")},
      {"stage change", ramp, twoStages},
      {"x goes back", back, std::vector<const char*>(40, "")},
      {"gap", gap, std::vector<const char*>(40, "")},
  };
  for (const tc& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Point> pts;
    for (std::size_t i = 0; i < c.pts.size(); ++i) {
      pts.push_back(MakePoint("e", static_cast<std::int64_t>(i + 1), c.pts[i].x, c.pts[i].y, "",
                              c.stages[i]));
    }
    const auto chartOf = [&](std::int64_t cap) {
      Model m = charttest::modelOf({"run-a"});
      m.metrics = {"loss"};
      std::vector<Point> copy = pts;
      m.points[SeriesKey{"run-a", "loss"}].Append(std::move(copy), cap, m.cfg.GapFactor);
      return plain::plainLines(
          renderChart(m, charttest::cell(0, 0, 70, 12), AssignSlots({"run-a"})));
    };
    const std::vector<std::string> kept = chartOf(1000);
    const std::vector<std::string> thinned = chartOf(6);
    EXPECT_EQ(thinned, kept);
  }
}

// Far more buckets than dot columns are drawn a column at a time, but never
// joined across a stage change: the step down between the stages shows only
// while the two stages are one line.
TEST(ChartHistory, DenseBucketsStillBreakAtAStageChange) {
  const auto chartOf = [](bool twoStages) {
    Model m = charttest::modelOf({"run-a"});
    m.metrics = {"loss"};
    std::vector<Point> pts;
    for (std::int64_t i = 0; i < 6000; ++i) {
      const bool late = i >= 3000;
      pts.push_back(MakePoint("e", i + 1, static_cast<double>(i), late ? 1.0 : 9.0, "",
                              twoStages && late ? "train" : "warmup"));
    }
    StoredSeries& s = m.points[SeriesKey{"run-a", "loss"}];
    s.Append(std::move(pts), 10, m.cfg.GapFactor);
    EXPECT_GT(s.History().Buckets().size(), 200u);
    return plain::plainLines(renderChart(m, charttest::cell(0, 0, 70, 12), AssignSlots({"run-a"})));
  };
  const std::vector<std::string> oneLine = chartOf(false);
  const std::vector<std::string> broken = chartOf(true);
  EXPECT_NE(oneLine, broken);
}

}  // namespace
}  // namespace orvik::monitor
