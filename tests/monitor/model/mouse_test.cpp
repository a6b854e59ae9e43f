#include "monitor/model/mouse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor/model/model_builders.h"

namespace orvik::monitor {
namespace {

// The model fields a mouse event may write.
struct Touched {
  int selected;
  std::int64_t gen;
  int chartFocus;
  enum focus focus;
  bool liveTail;
  chartCrosshairs crosshair;
  chartViews views;
  friend bool operator==(const Touched&, const Touched&) = default;
};

Touched touched(const Model& m) {
  return {m.selected, m.gen, m.chartFocus, m.focus, m.liveTail, m.crosshair, m.views};
}

// Jobs a, b, c; job a has points at x 0..10 for every metric, so each chart's
// window is [-0.5, 10.5]. At 110x40 with five metrics the layout is: jobs
// panel x 0-27 rows 7-23, metrics panel x 29-64, chart cells x 66-109 at rows
// 7, 12 and 17 (5 rows each, metrics 0-2; the focused chart is among them),
// lower pane rows 25-37. Chart y labels are 5 columns wide.
Model screen(int width = 110, int height = 40, int nMetrics = 5) {
  Model m = New(Config{}, nullptr);
  for (const char* id : {"a", "b", "c"}) {
    JobSummary j;
    j.JobID = id;
    m.jobs.push_back(j);
  }
  for (int i = 0; i < nMetrics; ++i) {
    const std::string name = "m" + std::to_string(i);
    m.metrics.push_back(name);
    auto& pts = m.points[SeriesKey{"a", name}];
    pts.push_back(MakePoint("e", 1, 0, 1));
    pts.push_back(MakePoint("e", 2, 10, 1));
  }
  m.width = width;
  m.height = height;
  m.ready = true;
  m.selected = 2;
  m.chartFocus = 2;
  m.plotOf = modeltest::fiveWideLabels;
  return m;
}

MouseInput at(int x, int y, bool wheelUp = false) {
  return MouseInput{x, y, wheelUp};
}

TEST(MouseClick, JobsPanelSelectsByBlock) {
  struct Case {
    int row;
    int selected;  // -1: nothing changes
  };
  for (Case c : {Case{7, -1}, Case{8, 0}, Case{10, 0}, Case{11, 1}, Case{13, 1}, Case{14, 2},
                 Case{17, -1}, Case{23, -1}}) {
    SCOPED_TRACE(c.row);
    const Model m = screen();
    const Model got = handleMouseClick(m, at(3, c.row));
    Touched want = touched(m);
    if (c.selected >= 0) {
      want.selected = c.selected;
      want.gen = m.gen + 1;
    }
    EXPECT_EQ(touched(got), want);
  }
}

TEST(MouseClick, JobsPanelHitsTheBlocksAsScrolled) {
  // Twenty jobs in the 15 inner rows at 110x40: five blocks, scrolled so the
  // selected job 12 is the last of them (jobs 8 to 12).
  Model m = screen();
  for (int i = 3; i < 20; ++i) {
    JobSummary j;
    j.JobID = "j" + std::to_string(i);
    m.jobs.push_back(j);
  }
  m.selected = 12;
  EXPECT_EQ(handleMouseClick(m, at(3, 8)).selected, 8);
  EXPECT_EQ(handleMouseClick(m, at(3, 22)).selected, 12);
  m.scroll.jobs = 10;  // kept from before: jobs 10 to 14
  EXPECT_EQ(handleMouseClick(m, at(3, 8)).selected, 10);
}

TEST(MouseClick, SameJobAgainStillBumpsGeneration) {
  Model m = screen();
  m = handleMouseClick(m, at(0, 15));
  m = handleMouseClick(m, at(27, 16));
  EXPECT_EQ(m.selected, 2);
  EXPECT_EQ(m.gen, 2);
  EXPECT_EQ(m.focus, focus::focusJobs);
}

TEST(MouseClick, BottomBorderRowOfJobsPanelMapsLikeAnyRow) {
  // At 80x24 the narrow jobs panel covers rows 7-9; row 9 is its bottom border.
  Model m = screen(80, 24, 3);
  m.selected = 0;  // shown without scrolling
  EXPECT_EQ(handleMouseClick(m, at(40, 9)).selected, 0);
}

TEST(MouseClick, ChartSetsFocusAndCrosshairOnly) {
  struct Case {
    const char* name;
    int x, y;
    int metric;
    double crosshair;
  };
  const std::vector<Case> cases = {
      {"plot area", 91, 12, 1, 5.0},
      {"y axis gives min", 68, 7, 0, -0.5},
      {"left border gives min", 66, 21, 2, -0.5},
      {"right border gives max", 109, 17, 2, 10.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m = screen();
    m.focus = focus::focusLower;
    m.crosshair[m.metrics[c.metric]] = 99;  // replaced
    const Model got = handleMouseClick(m, at(c.x, c.y));
    Touched want = touched(m);
    want.chartFocus = c.metric;
    want.crosshair[m.metrics[c.metric]] = c.crosshair;
    ASSERT_EQ(got.crosshair.count(got.metrics[c.metric]), 1u);
    EXPECT_NEAR(got.crosshair.at(got.metrics[c.metric]), c.crosshair, 1e-9);
    want.crosshair[m.metrics[c.metric]] = got.crosshair.at(got.metrics[c.metric]);
    EXPECT_EQ(touched(got), want);
  }
}

TEST(MouseClick, ChartWithoutDataTakesFocusButNoCrosshair) {
  Model m = screen();
  m.points.erase(SeriesKey{"a", "m1"});
  const Model got = handleMouseClick(m, at(80, 13));
  EXPECT_EQ(got.chartFocus, 1);
  EXPECT_TRUE(got.crosshair.empty());
}

TEST(MouseClick, PanelsMoveKeyboardFocus) {
  Model m = screen();
  Model got = handleMouseClick(m, at(40, 10));  // metrics panel
  EXPECT_EQ(got.focus, focus::focusCharts);
  EXPECT_EQ(got.chartFocus, m.chartFocus);
  got = handleMouseClick(got, at(5, 30));  // lower pane
  EXPECT_EQ(got.focus, focus::focusLower);
  EXPECT_EQ(got.selected, m.selected);
  EXPECT_EQ(got.gen, m.gen);
}

TEST(MouseClick, ElsewhereNothingChanges) {
  struct Case {
    const char* name;
    int width, height, nMetrics, x, y;
  };
  const std::vector<Case> cases = {
      {"header", 110, 40, 5, 50, 2},
      {"blank row under header", 110, 40, 5, 50, 6},
      {"gap column between panels", 110, 40, 5, 28, 10},
      {"chart area below the cells", 110, 40, 5, 80, 23},
      {"status bar", 110, 40, 5, 50, 39},
      {"narrow: blank row above charts", 80, 24, 3, 40, 10},
      {"narrow: blank row above lower pane", 80, 24, 3, 40, 14},
      {"narrow: status rule", 80, 24, 3, 40, 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Model m = screen(c.width, c.height, c.nMetrics);
    EXPECT_EQ(touched(handleMouseClick(m, at(c.x, c.y))), touched(m));
  }
}

TEST(Mouse, IgnoredBeforeWindowSizeOrWhenTooSmall) {
  Model notReady = screen();
  notReady.ready = false;
  const Model tooNarrow = screen(49, 40);
  const Model tooShort = screen(110, 13);
  for (const Model& m : {notReady, tooNarrow, tooShort}) {
    for (MouseInput in : {at(3, 8), at(80, 8), at(40, 10), at(5, 30), at(80, 8, true)}) {
      EXPECT_EQ(touched(handleMouseClick(m, in)), touched(m));
      EXPECT_EQ(touched(handleMouseWheel(m, in)), touched(m));
    }
  }
}

TEST(Mouse, HelpOverlayDoesNotChangeHitTesting) {
  Model m = screen();
  m.help = true;
  Model got = handleMouseClick(m, at(91, 12));
  EXPECT_EQ(got.chartFocus, 1);
  EXPECT_EQ(got.crosshair.count(got.metrics[1]), 1u);
  got = handleMouseClick(got, at(50, 30));  // inside the help box
  EXPECT_EQ(got.focus, focus::focusLower);
  got = handleMouseWheel(got, at(91, 12, true));
  EXPECT_EQ(got.views.count(got.metrics[1]), 1u);
}

TEST(MouseWheel, ZoomsTheChartUnderThePointer) {
  // At 58x24 with one metric the chart cell is x 0-57, rows 11-13, and its
  // plotting area is 50 columns from column 7: column 17 is x 2 of [0, 10].
  Model m = screen(58, 24, 1);
  m.views[m.metrics[0]] = {0, 10};
  m.chartFocus = 0;
  struct Case {
    bool up;
    double min, max;
  };
  for (Case c : {Case{true, -2, 6}, Case{false, -4.25, 8.25}}) {
    SCOPED_TRACE(c.up);
    const Model got = handleMouseWheel(m, at(17, 12, c.up));
    ASSERT_EQ(got.views.count(got.metrics[0]), 1u);
    EXPECT_NEAR(got.views.at(got.metrics[0]).first, c.min, 1e-9);
    EXPECT_NEAR(got.views.at(got.metrics[0]).second, c.max, 1e-9);
    EXPECT_FALSE(got.liveTail);
    EXPECT_EQ(got.focus, m.focus);
    EXPECT_TRUE(got.crosshair.empty());
  }
}

TEST(MouseWheel, FocusesTheChartItZooms) {
  Model m = screen();
  m.chartFocus = 0;
  const Model got = handleMouseWheel(m, at(91, 18, true));
  EXPECT_EQ(got.chartFocus, 2);
  ASSERT_EQ(got.views.size(), 1u);
  // Anchor 5 on [-0.5, 10.5]: span 11 * 0.8 = 8.8 centred on 5.
  EXPECT_NEAR(got.views.at(got.metrics[2]).first, 0.6, 1e-9);
  EXPECT_NEAR(got.views.at(got.metrics[2]).second, 9.4, 1e-9);
}

TEST(MouseWheel, OutsideChartCellsDoesNothing) {
  const Model m = screen();
  for (MouseInput in : {at(3, 10), at(40, 10), at(5, 30), at(80, 23), at(50, 2)}) {
    EXPECT_EQ(touched(handleMouseWheel(m, in)), touched(m));
    EXPECT_EQ(touched(handleMouseWheel(m, MouseInput{in.x, in.y, true})), touched(m));
  }
}

TEST(MouseWheel, ChartWithoutDataOnlyTakesFocus) {
  Model m = screen();
  m.points.erase(SeriesKey{"a", "m0"});
  const Model got = handleMouseWheel(m, at(80, 8, true));
  Touched want = touched(m);
  want.chartFocus = 0;
  EXPECT_EQ(touched(got), want);
}

}  // namespace
}  // namespace orvik::monitor
