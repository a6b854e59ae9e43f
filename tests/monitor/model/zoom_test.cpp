// The focused chart shown alone ("z"): the keys that enter, page and leave
// it, the layout that gives it the body, and clicks and the wheel on it.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "monitor/model/chart_window.h"
#include "monitor/model/keys.h"
#include "monitor/model/layout.h"
#include "monitor/model/model_builders.h"
#include "monitor/model/mouse.h"
#include "monitor/model/update.h"

namespace orvik::monitor {
namespace {

using modeltest::jobsNamed;
using modeltest::modelWith;

// Jobs a and b with points at x 0..10 under six metrics (more than a 160x48
// grid shows), the focus on the jobs panel.
Model sixMetrics(int width = 160, int height = 48) {
  Model m = modelWith(jobsNamed({"a", "b"}));
  for (int i = 0; i < 6; ++i) {
    const std::string name = "m" + std::to_string(i);
    m.metrics.push_back(name);
    for (const char* id : {"a", "b"}) {
      auto& pts = m.points[SeriesKey{id, name}];
      pts.push_back(MakePoint("e", 1, 0, 1));
      pts.push_back(MakePoint("e", 2, 10, 2));
    }
  }
  m.width = width;
  m.height = height;
  m.ready = true;
  m.plotOf = modeltest::fiveWideLabels;
  return m;
}

Model press(Model m, const std::vector<std::string>& keys) {
  for (const auto& k : keys) m = handleKey(std::move(m), tui::KeyMsg{k}).first;
  return m;
}

TEST(ZoomKeys, ZEntersAndZOrEscReturns) {
  const Model m = press(sixMetrics(), {"z"});
  EXPECT_TRUE(m.modes.zoomed);
  EXPECT_EQ(m.focus, focus::focusCharts) << "the keys act on the chart shown";
  EXPECT_FALSE(press(m, {"z"}).modes.zoomed);
  EXPECT_FALSE(press(m, {"esc"}).modes.zoomed);
  // Nothing to show: the key does nothing.
  EXPECT_FALSE(press(modelWith(), {"z"}).modes.zoomed);
  EXPECT_FALSE(press(sixMetrics(), {"?", "z"}).modes.zoomed) << "help swallows the key";
}

TEST(ZoomKeys, EscLeavesTheZoomBeforeItClearsTheFilter) {
  Model m = sixMetrics();
  m.filter.query = "a";
  m.filter.shown = {0};
  m = press(std::move(m), {"z", "esc"});
  EXPECT_FALSE(m.modes.zoomed);
  EXPECT_EQ(m.filter.query, "a");
  m = press(std::move(m), {"esc"});
  EXPECT_FALSE(m.filter.active());
}

TEST(ZoomKeys, UpAndDownPageThroughEveryMetricAndZoomPanAndModesAct) {
  Model m = press(sixMetrics(), {"z"});
  std::vector<int> shown;
  for (int i = 0; i < 7; ++i) {
    shown.push_back(computeLayout(m).charts.at(0).metric);
    m = press(std::move(m), {"down"});
  }
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 4, 5, 5}));
  m = press(std::move(m), {"up", "+", "right", "L", "m", "a"});
  EXPECT_EQ(m.chartFocus, 4);
  EXPECT_TRUE(m.modes.zoomed);
  EXPECT_EQ(m.modes.logMetrics.count("m4"), 1u);
  EXPECT_EQ(m.modes.smoothing, 1);
  EXPECT_EQ(m.modes.axis, chartAxis::sinceStart);
  EXPECT_EQ(m.modes.otherAxes[0].views.count("m4"), 1u) << "zoom and pan stored a window";
}

// The chart shown alone says nothing of where the grid is scrolled: back on
// the grid it shows what the same keys would have shown without "z".
TEST(ZoomKeys, TheGridScrollsAfterwardsAsIfTheZoomNeverHappened) {
  auto update = [](Model m, const std::vector<std::string>& keys) {
    for (const auto& k : keys) m = Update(std::move(m), Msg{tui::KeyMsg{k}}).first;
    return m;
  };
  Model start = sixMetrics(110, 30);  // a grid of two charts, one above the other
  start.focus = focus::focusCharts;
  const Model zoomed = update(start, {"z", "down", "down", "down", "z"});
  const Model plain = update(start, {"down", "down", "down"});
  ASSERT_EQ(zoomed.chartFocus, 3);
  EXPECT_EQ(computeLayout(zoomed).charts, computeLayout(plain).charts);
}

TEST(ZoomLayout, TheChartAndItsTableTakeTheWholeBody) {
  struct Case {
    int w, h;
    int tableH;  // a header and a row per job, while the chart keeps its rows
  };
  for (const Case c : {Case{160, 48, 3}, Case{100, 30, 3}, Case{60, 20, 0}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    Model m = sixMetrics(c.w, c.h);
    const layout before = computeLayout(m);
    m.chartFocus = 4;
    m.modes.zoomed = true;
    const layout l = computeLayout(m);
    EXPECT_TRUE(l.zoomed);
    EXPECT_EQ(l.header, before.header);
    EXPECT_EQ(l.body, before.body);
    EXPECT_EQ(l.lower, before.lower);
    EXPECT_TRUE(l.jobs.empty());
    EXPECT_TRUE(l.metrics.empty());
    ASSERT_EQ(l.charts.size(), 1u);
    const chartRect& cr = l.charts[0];
    EXPECT_EQ(cr.metric, 4);
    EXPECT_EQ((rect{cr.x, cr.y, cr.w, cr.h}),
              (rect{l.body.x, l.body.y, l.body.w, l.body.h - c.tableH}));
    EXPECT_EQ(l.zoomTable.h, c.tableH);
    if (c.tableH > 0) {
      EXPECT_EQ(l.zoomTable.y, cr.y + cr.h);
    }
  }
}

TEST(ZoomLayout, ManyJobsGiveUpTableRowsBeforeTheChartGoesBelowItsLeast) {
  Model m = sixMetrics(100, 30);  // an 11-row body
  for (const char* id : {"c", "d", "e", "f"}) {
    m.jobs.push_back(modeltest::job(id));
    m.jobByID[id] = static_cast<int>(m.jobs.size()) - 1;
    m.points[SeriesKey{id, "m0"}].push_back(MakePoint("e", 1, 0, 1));
  }
  m.modes.zoomed = true;
  const layout l = computeLayout(m);
  EXPECT_EQ(l.charts.at(0).h, zoomChartMinH);
  EXPECT_EQ(l.zoomTable.h, l.body.h - zoomChartMinH);
}

TEST(ZoomMouse, ClicksAndTheWheelLandOnTheXUnderThePointer) {
  Model m = press(sixMetrics(), {"down", "z"});
  m = press(std::move(m), {"down", "down"});  // m2 alone
  const chartRect cr = computeLayout(m).charts.at(0);
  const std::optional<plotSpan> plot = m.plotOf(m, cr);
  ASSERT_TRUE(plot);
  // The window is [-0.5, 10.5]: the plot's middle column is near x 5.
  const int mid = plot->x + plot->w / 2;
  const Model clicked = handleMouseClick(m, MouseInput{mid, cr.y + 3, false});
  ASSERT_EQ(clicked.crosshair.count("m2"), 1u);
  EXPECT_NEAR(clicked.crosshair.at("m2"), 5, 11.0 / plot->w);
  EXPECT_EQ(clicked.chartFocus, 2);

  const Model wheeled = handleMouseWheel(m, MouseInput{mid, cr.y + 3, true});
  const std::optional<xWindow> w = metricWindow(wheeled, 2);
  ASSERT_TRUE(w);
  EXPECT_NEAR(w->max - w->min, 11 * wheelZoomIn, 1e-9);

  // Where the jobs panel was, nothing is hit.
  const Model elsewhere = handleMouseClick(m, MouseInput{2, computeLayout(m).zoomTable.y, false});
  EXPECT_EQ(elsewhere.selected, m.selected);
  EXPECT_TRUE(elsewhere.crosshair.empty());
}

}  // namespace
}  // namespace orvik::monitor
