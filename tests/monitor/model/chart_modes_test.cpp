// The chart mode keys: smoothing and the x axis for every chart, the log
// axis per metric, and the windows each x axis keeps.

#include "monitor/model/chart_modes.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "monitor/model/chart_window.h"
#include "monitor/model/keys.h"
#include "monitor/model/model_builders.h"

namespace orvik::monitor {
namespace {

using modeltest::jobsNamed;
using modeltest::modelWith;

// One job with steps 0 .. 10, one event every 30 seconds, under two metrics;
// the second chart focused.
Model twoCharts() {
  Model m = modelWith(jobsNamed({"a"}));
  m.selected = 0;
  for (const char* name : {"acc", "loss"}) {
    std::vector<Point> pts;
    for (int s = 0; s <= 10; ++s) {
      pts.push_back(MakePoint(
          "e", s, s, s + 1.0,
          "2026-01-01T10:" + std::to_string(10 + s / 2) + (s % 2 == 0 ? ":00Z" : ":30Z")));
    }
    m.points[SeriesKey{"a", name}].Append(std::move(pts), 100, 8);
  }
  m.metrics = {"acc", "loss"};
  m.chartFocus = 1;
  return m;
}

Model press(Model m, const std::vector<std::string>& keys) {
  for (const auto& k : keys) m = handleKey(std::move(m), tui::KeyMsg{k}).first;
  return m;
}

TEST(ChartModeKeys, SmoothingCyclesOffLightStrong) {
  std::vector<int> seen;
  Model m = twoCharts();
  for (int i = 0; i < 4; ++i) {
    m = press(std::move(m), {"m"});
    seen.push_back(m.modes.smoothing);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 1}));
  EXPECT_EQ(chartMode(m, "acc").smoothing, 1);
  EXPECT_EQ(press(twoCharts(), {"?", "m"}).modes.smoothing, 0) << "help swallows the key";
  EXPECT_EQ(press(twoCharts(), {"M"}).modes.smoothing, 0);
}

TEST(ChartModeKeys, LogAxisBelongsToTheFocusedMetricAndOutlivesLiveTail) {
  Model m = press(twoCharts(), {"L"});
  EXPECT_EQ(m.modes.logMetrics, (std::unordered_set<std::string>{"loss"}));
  EXPECT_TRUE(chartMode(m, "loss").log);
  EXPECT_FALSE(chartMode(m, "acc").log);

  m = press(std::move(m), {"+", "t"});
  EXPECT_TRUE(m.views.empty());
  EXPECT_TRUE(chartMode(m, "loss").log);

  // A metric that sorts in ahead moves the focus index, not the choice.
  m.metrics = {"aaa", "acc", "loss"};
  EXPECT_TRUE(chartMode(m, "loss").log);
  m = press(std::move(m), {"L"});
  EXPECT_EQ(m.modes.logMetrics, (std::unordered_set<std::string>{"loss", "acc"}));
  m.chartFocus = 2;
  EXPECT_TRUE(press(std::move(m), {"L"}).modes.logMetrics.contains("acc"));

  Model none = modelWith({});
  EXPECT_TRUE(press(std::move(none), {"L"}).modes.logMetrics.empty());
}

TEST(ChartModeKeys, EachAxisKeepsItsOwnWindowsAndCrosshairs) {
  Model m = twoCharts();
  ASSERT_EQ(metricWindow(m, 1)->min, -0.5);
  m.crosshair[m.metrics[1]] = 4;
  m = press(std::move(m), {"+"});
  const auto stepWindow = m.views.at(m.metrics[1]);

  // Time since the first point: 0 .. 300 s, a window of its own.
  m = press(std::move(m), {"a"});
  EXPECT_EQ(m.modes.axis, chartAxis::sinceStart);
  EXPECT_TRUE(m.views.empty());
  EXPECT_TRUE(m.crosshair.empty());
  EXPECT_DOUBLE_EQ(metricWindow(m, 1)->min, -15);
  EXPECT_DOUBLE_EQ(metricWindow(m, 1)->max, 315);
  m = press(std::move(m), {"right"});
  const auto timeWindow = m.views.at(m.metrics[1]);

  // The wall clock, then back to steps: the step window and crosshair return.
  m = press(std::move(m), {"a"});
  EXPECT_EQ(m.modes.axis, chartAxis::wallClock);
  EXPECT_DOUBLE_EQ(metricWindow(m, 1)->min, 1767262200 - 15);
  m = press(std::move(m), {"a"});
  EXPECT_EQ(m.modes.axis, chartAxis::step);
  EXPECT_EQ(m.views.at(m.metrics[1]), stepWindow);
  EXPECT_EQ(m.crosshair.at(m.metrics[1]), 4);
  m = press(std::move(m), {"a"});
  EXPECT_EQ(m.views.at(m.metrics[1]), timeWindow);

  // "t" returns every axis to live tail.
  m = press(std::move(m), {"t", "a", "a"});
  EXPECT_EQ(m.modes.axis, chartAxis::step);
  EXPECT_TRUE(m.views.empty());
  EXPECT_TRUE(m.crosshair.empty());
}

TEST(ChartSeries, StoredSeriesItselfWhileEveryModeIsOff) {
  Model m = twoCharts();
  const chartSeriesRef off = chartSeries(m, "a", "loss");
  EXPECT_EQ(off.shown, &m.points.at(SeriesKey{"a", "loss"}));
  EXPECT_EQ(off.transformed, nullptr);

  m = press(std::move(m), {"L"});
  EXPECT_EQ(chartSeries(m, "a", "acc").shown, &m.points.at(SeriesKey{"a", "acc"}));
  const chartSeriesRef on = chartSeries(m, "a", "loss");
  ASSERT_NE(on.transformed, nullptr);
  EXPECT_EQ(on.shown, &on.transformed->shown);
  // Copies of the model share the cache: the next frame finds it built.
  const Model copy = m;
  EXPECT_EQ(chartSeries(copy, "a", "loss").transformed, on.transformed);
  EXPECT_EQ(chartSeries(m, "nobody", "loss").shown, nullptr);
}

}  // namespace
}  // namespace orvik::monitor
