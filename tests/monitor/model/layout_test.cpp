/*
 * Checks computeLayout and chartRects, which turn a model's terminal size, readiness, metric list,
 * chart focus and chart scroll into screen rectangles. The rectangles are a header, a body split
 * into jobs, metrics and chart panels, a lower pane, the chart cells and a status row. A table of
 * exact layouts pins sizes from the 50x14 minimum up to 250x60. Sweeps over widths and heights
 * check the rules that hold everywhere: panels tile the width, rows stack without overlap and the
 * lower pane's height stays clamped. Further tests call chartRects on hand-picked areas to check
 * column fallback, the free notice row and whole-row scrolling, then the clamp and inRect helpers.
 */
#include "monitor/model/layout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace orvik::monitor {

// These printers let gtest show rects and chart cells readably when an EXPECT_EQ on them fails.
// They sit in the model's namespace so that argument-dependent lookup finds them.
std::ostream& operator<<(std::ostream& os, const rect& r) {
  return os << "{x " << r.x << " y " << r.y << " w " << r.w << " h " << r.h << "}";
}
// A chart cell prints as its rectangle followed by the index of the metric it shows.
std::ostream& operator<<(std::ostream& os, const chartRect& c) {
  return os << static_cast<const rect&>(c) << " metric " << c.metric;
}

namespace {

// Builds a model as if the terminal had reported width x height; ready set to false stands for no
// size report yet. Metric names are m0, m1 and so on, and only their count matters to the layout
// here.
Model sized(int width, int height, int nMetrics, bool ready = true) {
  Model m = New(Config{}, nullptr);
  m.width = width;
  m.height = height;
  m.ready = ready;
  for (int i = 0; i < nMetrics; ++i) m.metrics.push_back("m" + std::to_string(i));
  return m;
}

chartRect cell(int x, int y, int w, int h, int metric) {
  chartRect c;
  c.x = x;
  c.y = y;
  c.w = w;
  c.h = h;
  c.metric = metric;
  return c;
}

// One row of the exact-layout table. A rect left as {} marks a panel that is absent and must come
// out all zero.
struct LayoutCase {
  const char* name;
  int width, height, nMetrics;
  rect header, body, jobs, metrics, chartsArea, lower;
  std::vector<chartRect> charts;
  int statusY;
  bool narrow;
};

class LayoutExamples : public ::testing::TestWithParam<LayoutCase> {};

// Chart cells in the table: at 110x40 with five metrics, the 17 chart rows hold three 5-row cells,
// and a row stays free because not all five fit. 160x50 shows four of six metrics. 249x60 fits all
// four at 8 rows, filling all 32. At 250 columns the four cells go into two columns of 41 with a
// one-column gap, each 16 rows high.
TEST_P(LayoutExamples, ComesOutExactly) {
  const LayoutCase& c = GetParam();
  // Short narrow cases: at 80x21 the five body rows give jobs 3 rows, one blank row and a one-row
  // chart. At 80x20 there is one row less, so the jobs panel takes all four rows and no chart is
  // laid out.
  const layout l = computeLayout(sized(c.width, c.height, c.nMetrics));
  EXPECT_EQ(l.header, c.header);
  EXPECT_EQ(l.body, c.body);
  EXPECT_EQ(l.jobs, c.jobs);
  EXPECT_EQ(l.metrics, c.metrics);
  EXPECT_EQ(l.chartsArea, c.chartsArea);
  EXPECT_EQ(l.lower, c.lower);
  EXPECT_EQ(l.charts, c.charts);
  EXPECT_EQ(l.statusY, c.statusY);
  EXPECT_EQ(l.narrow, c.narrow);
}

// Reading the rows: the header always fills rows 0-5, statusY is the last row, and the lower pane
// ends one row above it. At 80x24 the body starts at row 7 after a blank row and runs 7 rows to
// row 13. Row 14 stays blank and the lower pane fills rows 15-21. Wide terminals split the body
// into three panels with one-column gaps, for example 28+1+36+1+44 = 110. The lambda names each
// instance after its case.
INSTANTIATE_TEST_SUITE_P(Table, LayoutExamples,
                         ::testing::Values(
                             // The smallest terminal: no room for a body row at all.
                             LayoutCase{"min50x14",
                                        50,
                                        14,
                                        3,
                                        {0, 0, 50, 6},
                                        {0, 6, 50, 0},
                                        {0, 6, 50, 0},
                                        {},
                                        {},
                                        {0, 6, 50, 6},
                                        {},
                                        13,
                                        true},
                             LayoutCase{"narrow80x24",
                                        80,
                                        24,
                                        3,
                                        {0, 0, 80, 6},
                                        {0, 7, 80, 7},
                                        {0, 7, 80, 3},
                                        {},
                                        {0, 11, 80, 3},
                                        {0, 15, 80, 7},
                                        {cell(0, 11, 80, 3, 0)},
                                        23,
                                        true},
                             LayoutCase{"wide110x40",
                                        110,
                                        40,
                                        5,
                                        {0, 0, 110, 6},
                                        {0, 7, 110, 17},
                                        {0, 7, 28, 17},
                                        {29, 7, 36, 17},
                                        {66, 7, 44, 17},
                                        {0, 25, 110, 13},
                                        {cell(66, 7, 44, 5, 0), cell(66, 12, 44, 5, 1),
                                         cell(66, 17, 44, 5, 2)},
                                        39,
                                        false},
                             // Six metrics, room for four cells of 5 rows and a free row below.
                             LayoutCase{"wide160x50",
                                        160,
                                        50,
                                        6,
                                        {0, 0, 160, 6},
                                        {0, 7, 160, 24},
                                        {0, 7, 52, 24},
                                        {53, 7, 52, 24},
                                        {106, 7, 54, 24},
                                        {0, 32, 160, 16},
                                        {cell(106, 7, 54, 5, 0), cell(106, 12, 54, 5, 1),
                                         cell(106, 17, 54, 5, 2), cell(106, 22, 54, 5, 3)},
                                        49,
                                        false},
                             LayoutCase{"wide249x60",
                                        249,
                                        60,
                                        4,
                                        {0, 0, 249, 6},
                                        {0, 7, 249, 32},
                                        {0, 7, 82, 32},
                                        {83, 7, 82, 32},
                                        {166, 7, 83, 32},
                                        {0, 40, 249, 18},
                                        {cell(166, 7, 83, 8, 0), cell(166, 15, 83, 8, 1),
                                         cell(166, 23, 83, 8, 2), cell(166, 31, 83, 8, 3)},
                                        59,
                                        false},
                             LayoutCase{"twoColumns250x60",
                                        250,
                                        60,
                                        4,
                                        {0, 0, 250, 6},
                                        {0, 7, 250, 32},
                                        {0, 7, 82, 32},
                                        {83, 7, 82, 32},
                                        {166, 7, 84, 32},
                                        {0, 40, 250, 18},
                                        {cell(166, 7, 41, 16, 0), cell(208, 7, 41, 16, 1),
                                         cell(166, 23, 41, 16, 2), cell(208, 23, 41, 16, 3)},
                                        59,
                                        false},
                             // Short terminals: no blank rows around the body, and the jobs panel
                             // takes the whole body when a chart would not fit under it.
                             LayoutCase{"short80x16",
                                        80,
                                        16,
                                        2,
                                        {0, 0, 80, 6},
                                        {0, 6, 80, 2},
                                        {0, 6, 80, 2},
                                        {},
                                        {},
                                        {0, 8, 80, 6},
                                        {},
                                        15,
                                        true},
                             LayoutCase{"short80x20",
                                        80,
                                        20,
                                        2,
                                        {0, 0, 80, 6},
                                        {0, 7, 80, 4},
                                        {0, 7, 80, 4},
                                        {},
                                        {},
                                        {0, 12, 80, 6},
                                        {},
                                        19,
                                        true},
                             LayoutCase{"oneRowChart80x21",
                                        80,
                                        21,
                                        2,
                                        {0, 0, 80, 6},
                                        {0, 7, 80, 5},
                                        {0, 7, 80, 3},
                                        {},
                                        {0, 11, 80, 1},
                                        {0, 13, 80, 6},
                                        {cell(0, 11, 80, 1, 0)},
                                        20,
                                        true},
                             // No metrics yet: the chart area is still laid out, without cells.
                             LayoutCase{"noMetrics110x40",
                                        110,
                                        40,
                                        0,
                                        {0, 0, 110, 6},
                                        {0, 7, 110, 17},
                                        {0, 7, 28, 17},
                                        {29, 7, 36, 17},
                                        {66, 7, 44, 17},
                                        {0, 25, 110, 13},
                                        {},
                                        39,
                                        false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A model that is not ready, is narrower than 50 or is shorter than 14 gets no panels at all.
// statusY is still h-1, so it is -1 for a 0x0 size.
TEST(Layout, EmptyBeforeWindowSizeOrBelowMinimum) {
  struct Case {
    int w, h;
    bool ready;
  };
  // Each case breaks exactly one condition: not ready at a usable size, one column too narrow, one
  // row too short, and a zero size.
  for (Case c : {Case{120, 40, false}, Case{49, 40, true}, Case{120, 13, true}, Case{0, 0, true}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " ready " << c.ready);
    const layout l = computeLayout(sized(c.w, c.h, 3, c.ready));
    for (const rect& r : {l.header, l.body, l.jobs, l.metrics, l.chartsArea, l.lower}) {
      EXPECT_EQ(r, rect{});
    }
    EXPECT_TRUE(l.charts.empty());
    EXPECT_FALSE(l.narrow);
    EXPECT_EQ(l.statusY, c.h - 1);
  }
}

// 109 columns is the last narrow width, and there the metrics panel is dropped. At 110 columns all
// three panels appear and jobs gets 28 columns.
TEST(Layout, NarrowBelow110Columns) {
  EXPECT_TRUE(computeLayout(sized(109, 40, 2)).narrow);
  EXPECT_TRUE(computeLayout(sized(109, 40, 2)).metrics.empty());
  const layout wide = computeLayout(sized(110, 40, 2));
  EXPECT_FALSE(wide.narrow);
  EXPECT_EQ(wide.jobs.w, 28);
}

// For every width from 110 to 400, each panel keeps its minimum width, neighbours sit one panelGap
// apart, and the charts panel ends exactly at the right edge, so no column is lost to rounding.
TEST(Layout, WidePanelsTileTheWidthAndKeepTheirMinimums) {
  for (int w = 110; w <= 400; ++w) {
    SCOPED_TRACE(w);
    const layout l = computeLayout(sized(w, 40, 1));
    EXPECT_GE(l.chartsArea.w, chartsMinW);
    EXPECT_GE(l.jobs.w, jobsMinW);
    EXPECT_GE(l.metrics.w, metricsMinW);
    EXPECT_EQ(l.metrics.x, l.jobs.x + l.jobs.w + panelGap);
    EXPECT_EQ(l.chartsArea.x, l.metrics.x + l.metrics.w + panelGap);
    EXPECT_EQ(l.chartsArea.x + l.chartsArea.w, w);
  }
}

// The lower pane has 6 rows from the 14-row minimum through 21 rows. It grows to 7 rows at 22 and
// stops at 18 from 54 rows on.
TEST(Layout, LowerPaneHeightIsClamped) {
  for (int h = 14; h <= 21; ++h) EXPECT_EQ(computeLayout(sized(120, h, 0)).lower.h, 6) << h;
  EXPECT_EQ(computeLayout(sized(120, 22, 0)).lower.h, 7);
  for (int h = 54; h <= 120; ++h) EXPECT_EQ(computeLayout(sized(120, h, 0)).lower.h, 18) << h;
}

// Seven metrics are more than most of these chart areas can show, so the cell checks also cover
// cells cut down to fit.
TEST(Layout, RowsStackWithoutOverlapAndBodyNeverNegative) {
  for (int h = 14; h <= 80; ++h) {
    for (int w : {50, 80, 109, 110, 200}) {
      SCOPED_TRACE(testing::Message() << w << "x" << h);
      const layout l = computeLayout(sized(w, h, 7));
      EXPECT_GE(l.body.h, 0);
      EXPECT_LE(l.header.y + l.header.h, l.body.y);
      EXPECT_LE(l.body.y + l.body.h, l.lower.y);
      EXPECT_EQ(l.lower.y + l.lower.h, l.statusY - 1);  // the two status rows
      for (const chartRect& c : l.charts) {
        EXPECT_GE(c.y, l.chartsArea.y);
        EXPECT_LE(c.y + c.h, l.chartsArea.y + l.chartsArea.h);
        EXPECT_LE(c.x + c.w, l.chartsArea.x + l.chartsArea.w);
      }
    }
  }
  // At the 14-row minimum the body has zero rows rather than a negative height.
  EXPECT_EQ(computeLayout(sized(120, 14, 0)).body.h, 0);
}

TEST(ChartRects, ColumnCountFollowsMetricsAndMinimumWidth) {
  // A single metric in an area wide enough for two columns gets one cell.
  const layout one = computeLayout(sized(250, 60, 1));
  // With one metric at 250 columns, the single cell takes the whole 84x32 charts area instead of
  // one 41-wide column.
  ASSERT_EQ(one.charts.size(), 1u);
  EXPECT_EQ(one.charts[0], cell(166, 7, 84, 32, 0));

  // Two columns of cells narrower than 16 fall back to one full-width column.
  const auto cells = chartRects(sized(120, 40, 2), rect{5, 3, 30, 20}, 2);
  // Split in two with the one-column gap, 30 columns give cells 14 wide, which is below 16. So
  // each of the two metrics gets a full-width cell 10 rows high.
  EXPECT_EQ(cells, (std::vector<chartRect>{cell(5, 3, 30, 10, 0), cell(5, 13, 30, 10, 1)}));

  // A non-positive request counts as one column.
  EXPECT_EQ(chartRects(sized(120, 40, 1), rect{0, 0, 40, 10}, 0),
            (std::vector<chartRect>{cell(0, 0, 40, 10, 0)}));
}

TEST(ChartRects, LeavesARowForTheMoreMetricsNotice) {
  // Five metrics in 14 rows: two cells fit either way, but they shrink from 7
  // to 6 rows so the bottom row stays free.
  const auto five = chartRects(sized(120, 40, 5), rect{0, 0, 60, 14}, 1);
  // The two cells end at row 12, which leaves row 13 for the notice. With only two metrics, the 14
  // rows split evenly into 7 each.
  EXPECT_EQ(five, (std::vector<chartRect>{cell(0, 0, 60, 6, 0), cell(0, 6, 60, 6, 1)}));
  // When every metric fits, the cells take the whole height.
  const auto two = chartRects(sized(120, 40, 2), rect{0, 0, 60, 14}, 1);
  EXPECT_EQ(two, (std::vector<chartRect>{cell(0, 0, 60, 7, 0), cell(0, 7, 60, 7, 1)}));
}

// Focus and scroll.charts are counted in whole rows of cells, and the returned cells show which
// rows are visible.
TEST(ChartRects, WholeRowsScrollTheLeastThatShowsTheFocusedChart) {
  struct Case {
    const char* name;
    int cols, focus, scroll;
    std::vector<chartRect> want;
  };
  // Five metrics in 14 rows: two rows of cells 6 high, the last row free.
  const Case cases[] = {
      {"FocusShown", 1, 1, 0, {cell(0, 0, 60, 6, 0), cell(0, 6, 60, 6, 1)}},
      {"FocusBelow", 1, 4, 0, {cell(0, 0, 60, 6, 3), cell(0, 6, 60, 6, 4)}},
      {"KeptScroll", 1, 3, 2, {cell(0, 0, 60, 6, 2), cell(0, 6, 60, 6, 3)}},
      {"FocusAbove", 1, 0, 3, {cell(0, 0, 60, 6, 0), cell(0, 6, 60, 6, 1)}},
      {"TwoColumns", 2, 4, 0, {cell(0, 0, 49, 6, 2), cell(50, 0, 49, 6, 3), cell(0, 6, 49, 6, 4)}},
  };
  // FocusBelow starts at row 0 and must show metric 4, so it moves down to rows 3-4. KeptScroll's
  // scroll of 2 already shows metric 3 and is left alone. FocusAbove's scroll of 3 hides metric 0,
  // so it goes back to 0. In two columns the rows are [0,1], [2,3] and [4], and showing metric 4
  // takes one row of scroll.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m = sized(120, 40, 5);
    m.chartFocus = c.focus;
    m.scroll.charts = c.scroll;
    // A width of 99 splits into two columns as 49+1+49.
    EXPECT_EQ(chartRects(m, rect{0, 0, c.cols == 1 ? 60 : 99, 14}, c.cols), c.want);
  }
}

// Zero metrics, zero height or zero width each yield no cells, whatever column count is asked for.
TEST(ChartRects, EmptyAreaOrNoMetricsGivesNoCells) {
  EXPECT_TRUE(chartRects(sized(120, 40, 0), rect{0, 0, 60, 14}, 1).empty());
  EXPECT_TRUE(chartRects(sized(120, 40, 3), rect{0, 0, 60, 0}, 1).empty());
  EXPECT_TRUE(chartRects(sized(120, 40, 3), rect{0, 0, 0, 14}, 2).empty());
}

// clamp bounds a value into [lo, hi]. inRect treats a rect as half-open, so {2,3,4,5} holds
// columns 2-5 and rows 3-7, and a rect with zero or negative size holds nothing.
TEST(Geometry, ClampAndInRect) {
  EXPECT_EQ(clamp(3, 6, 18), 6);
  EXPECT_EQ(clamp(20, 6, 18), 18);
  EXPECT_EQ(clamp(10, 6, 18), 10);

  const rect r{2, 3, 4, 5};
  EXPECT_TRUE(inRect(2, 3, r));
  EXPECT_TRUE(inRect(5, 7, r));
  EXPECT_FALSE(inRect(6, 7, r));
  EXPECT_FALSE(inRect(5, 8, r));
  EXPECT_FALSE(inRect(1, 3, r));
  EXPECT_FALSE(inRect(2, 2, r));
  EXPECT_FALSE(inRect(0, 0, rect{0, 0, 0, 5}));
  EXPECT_FALSE(inRect(0, 0, rect{0, 0, 5, -1}));
}

}  // namespace
}  // namespace orvik::monitor
