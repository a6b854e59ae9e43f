/*
 * Checks the x windows of the charts. It covers the automatic window from the data with its
 * padding (metricWindow, autoWindow, padRange), keyboard and wheel zoom and pan that store a
 * window per metric (zoomChart, panChart, zoomChartAt), and the mapping from a screen column to an
 * x value (chartXAt). Stored windows and crosshairs are keyed by metric name in m.views and
 * m.crosshair, and zooming or panning turns liveTail off. The cases also check the inputs that
 * leave everything unchanged: bad factors, NaN anchors and spans or bounds that would overflow a
 * double.
 */
#include "monitor/model/chart_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "monitor/model/model_builders.h"
#include "monitor/model/update.h"

namespace orvik::monitor {
namespace {

// Invalid factors and anchors for the rejection cases.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A model with one listed job "a" (selected) whose series of `metric` has
// points at the given x values.
Model withSeries(const std::vector<double>& xs, const std::string& metric = "loss") {
  // No querier: the tests set jobs and points by hand.
  Model m = New(Config{}, nullptr);
  JobSummary a;
  a.JobID = "a";
  m.jobs.push_back(a);
  auto& pts = m.points[SeriesKey{"a", metric}];
  // Only x varies; each point has step 1 and value 1.
  for (double x : xs) pts.push_back(MakePoint("e", 1, x, 1));
  m.metrics = {metric};
  // chartXAt needs this to draw the chart; with it, a chart rect of width w leaves w - 8 columns
  // to plot, starting 7 columns in from rect x.
  m.plotOf = modeltest::fiveWideLabels;
  return m;
}

void expectWindow(const std::optional<xWindow>& got, double min, double max) {
  ASSERT_TRUE(got.has_value());
  EXPECT_NEAR(got->min, min, 1e-9);
  EXPECT_NEAR(got->max, max, 1e-9);
}

void expectView(const Model& m, int idx, double min, double max) {
  // Looks the window up by the metric's name, as the model stores it.
  auto it = m.views.find(m.metrics[idx]);
  ASSERT_NE(it, m.views.end());
  EXPECT_NEAR(it->second.first, min, 1e-9);
  EXPECT_NEAR(it->second.second, max, 1e-9);
}

TEST(MetricWindow, AutomaticWindowIsPadded) {
  struct Case {
    std::vector<double> xs;
    double min, max;
  };
  // Worked numbers: 0..10 has span 10 and gets 0.5 either side; a single x of 100 gets 5 either
  // side, -200 gets 10, and 0 or 0.5 get 1.
  for (const Case& c : {Case{{0, 3, 10, 7}, -0.5, 10.5}, Case{{100}, 95, 105}, Case{{0}, -1, 1},
                        Case{{0.5}, -0.5, 1.5}, Case{{-200, -200}, -210, -190}}) {
    SCOPED_TRACE(testing::Message() << "first x " << c.xs.front());
    Model m = withSeries(c.xs);
    expectWindow(metricWindow(m, 0), c.min, c.max);
  }
}

TEST(MetricWindow, StoredWindowWinsAndBadIndexOrNoDataIsNotOk) {
  Model m = withSeries({0, 10});
  // A stored view is returned as it is, without padding.
  m.views[m.metrics[0]] = {3, 4};
  expectWindow(metricWindow(m, 0), 3, 4);

  // Indexes -1 and 1 are outside the one-metric list.
  EXPECT_FALSE(metricWindow(m, -1));
  EXPECT_FALSE(metricWindow(m, 1));

  Model noData = withSeries({});
  EXPECT_FALSE(metricWindow(noData, 0));
  EXPECT_FALSE(autoWindow(noData, 0));
}

TEST(AutoWindow, CoversOnlyTheChartsOverlayJobs) {
  Model m = withSeries({0, 10});
  JobSummary far;
  far.JobID = "far";
  m.jobs.push_back(far);
  m.points[SeriesKey{"far", "loss"}].push_back(MakePoint("e", 1, 1000, 1));
  // autoWindow is the bare data extent over the overlay jobs: 0..1000, unpadded, unlike
  // metricWindow.
  expectWindow(autoWindow(m, 0), 0, 1000);

  // With room for one overlay only the selected job sets the window.
  m.cfg.MaxOverlays = 1;
  expectWindow(autoWindow(m, 0), 0, 10);

  // Series of jobs that are no longer listed do not count.
  m.cfg.MaxOverlays = 8;
  // The "far" series stays in m.points, but its job is no longer listed.
  m.jobs.pop_back();
  expectWindow(autoWindow(m, 0), 0, 10);
}

TEST(PadRange, MarginFromSpanOrMinimum) {
  // Span 10 times 0.05 gives a margin of 0.5.
  const xWindow w = padRange(0, 10, 0.05, 1);
  EXPECT_DOUBLE_EQ(w.min, -0.5);
  EXPECT_DOUBLE_EQ(w.max, 10.5);
  // A span below 1e-12 counts as one x.
  const xWindow one = padRange(1000, 1000 + 1e-13, 0.05, 1);
  EXPECT_NEAR(one.min, 950, 1e-9);
  EXPECT_NEAR(one.max, 1050, 1e-9);
  // A margin that overflows leaves the bounds unpadded.
  constexpr double big = std::numeric_limits<double>::max();
  EXPECT_EQ(padRange(big, big, 0.05, 1), (xWindow{big, big}));
  EXPECT_EQ(padRange(-big, -big, 0.05, 1), (xWindow{-big, -big}));
  // A span of about 1.75e308 gives a margin near 8.75e306, and max plus that margin passes the
  // largest double, so nothing is padded.
  EXPECT_EQ(padRange(1, 1.75e308, 0.05, 1), (xWindow{1, 1.75e308}));
  // Here the span 3.4e308 itself overflows.
  EXPECT_EQ(padRange(-1.7e308, 1.7e308, 0.05, 1), (xWindow{-1.7e308, 1.7e308}));
}

TEST(ZoomAndPan, KeyboardExamples) {
  struct Case {
    const char* name;
    bool zoom;
    double arg;
    std::optional<double> crosshair;
    double min, max;
  };
  // Starting from the padded window -0.5..10.5 (span 11, centre 5): zoom in gives span 6.6, zoom
  // out gives 18.7, and a pan moves the window by 2.2; with a crosshair at 2, the zoomed window is
  // centred on 2.
  const std::vector<Case> cases = {
      {"zoom in", true, keyZoomIn, std::nullopt, 1.7, 8.3},
      {"zoom out", true, keyZoomOut, std::nullopt, -4.35, 14.35},
      {"pan right", false, keyPanStep, std::nullopt, 1.7, 12.7},
      {"pan left", false, -keyPanStep, std::nullopt, -2.7, 8.3},
      {"zoom in at crosshair", true, keyZoomIn, 2.0, -1.3, 5.3},
      // The crosshair anchors zooms only; panning ignores it.
      {"pan with crosshair", false, keyPanStep, 2.0, 1.7, 12.7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m = withSeries({0, 10});
    if (c.crosshair) m.crosshair[m.metrics[0]] = *c.crosshair;
    // Only the focused chart (index 0) gets a stored view.
    Model got = c.zoom ? zoomChart(m, c.arg) : panChart(m, c.arg);
    expectView(got, 0, c.min, c.max);
    EXPECT_FALSE(got.liveTail);
    EXPECT_EQ(got.views.size(), 1u);
  }
}

TEST(ZoomAndPan, ActOnTheFocusedChartAndCompose) {
  Model m = withSeries({0, 10}, "acc");
  m.points[SeriesKey{"a", "loss"}].push_back(MakePoint("e", 1, 0, 1));
  m.points[SeriesKey{"a", "loss"}].push_back(MakePoint("e", 2, 100, 1));
  m.metrics = {"acc", "loss"};
  m.chartFocus = 1;
  // The loss data spans 0..100, padded to -5..105; halving the span of 110 about centre 50 gives
  // 22.5..77.5.
  m = zoomChart(m, 0.5);
  EXPECT_EQ(m.views.count(m.metrics[0]), 0u);
  expectView(m, 1, 22.5, 77.5);
  // A pan of 1 moves the window by its whole span of 55.
  m = panChart(m, 1);
  expectView(m, 1, 77.5, 132.5);
}

TEST(ZoomAndPan, NothingChangesWithoutAWindow) {
  Model none = New(Config{}, nullptr);
  Model noData = withSeries({});
  Model focusPastEnd = withSeries({0, 10});
  // Index 3 is past the single metric.
  focusPastEnd.chartFocus = 3;
  for (const Model& m : {none, noData, focusPastEnd}) {
    for (const Model& got : {zoomChart(m, keyZoomIn), panChart(m, keyPanStep),
                             zoomChartAt(m, m.chartFocus, 1, wheelZoomIn)}) {
      EXPECT_TRUE(got.views.empty());
      EXPECT_TRUE(got.liveTail);
    }
  }
}

TEST(ZoomChartAt, RejectsUnusableSpans) {
  struct Case {
    const char* name;
    std::pair<double, double> view;
    double anchor, factor;
  };
  const std::vector<Case> cases = {
      {"zero factor", {0, 10}, 5, 0},     {"negative factor", {0, 10}, 5, -1},
      {"NaN factor", {0, 10}, 5, kNaN},   {"infinite factor", {0, 10}, 5, kInf},
      {"zero span", {5, 5}, 5, 0.5},      {"overflowing span", {-1e308, 1e308}, 0, 0.5},
      {"NaN anchor", {0, 10}, kNaN, 0.5}, {"bounds overflow", {0, 1e308}, 1.7e308, 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m = withSeries({0, 10});
    m.views[m.metrics[0]] = c.view;
    // Set so the test can show that a rejected zoom leaves liveTail as it was, while an accepted
    // zoom turns it off.
    m.liveTail = true;  // as if "t" had been pressed after the view was stored
    Model got = zoomChartAt(m, 0, c.anchor, c.factor);
    EXPECT_EQ(got.views, m.views);
    EXPECT_TRUE(got.liveTail);
  }
}

TEST(ZoomChartAt, WheelExamplesAreNotClampedToData) {
  Model m = withSeries({0, 10});
  m.views[m.metrics[0]] = {0, 10};
  // In these examples the anchor becomes the centre of the new window: a span of 8 around 2, a
  // span of 12.5 around 2, and a span of 8 around -1000, far from any data.
  expectView(zoomChartAt(m, 0, 2, wheelZoomIn), 0, -2, 6);
  expectView(zoomChartAt(m, 0, 2, wheelZoomOut), 0, -4.25, 8.25);
  expectView(zoomChartAt(m, 0, -1000, wheelZoomIn), 0, -1004, -996);
}

TEST(PanChart, OverflowingBoundsAreNotStored) {
  Model m = withSeries({0, 10});
  // A pan of 1 shifts the window by its span of 0.7e308, which would put max past the largest
  // double.
  m.views[m.metrics[0]] = {1e308, 1.7e308};
  EXPECT_EQ(panChart(m, 1).views, m.views);
}

TEST(ChartXAt, MapsColumnsIntoTheWindow) {
  Model m = withSeries({0, 10});
  m.views[m.metrics[0]] = {0, 40};
  chartRect cr;
  cr.x = 10;
  cr.y = 0;
  cr.w = 48;
  cr.h = 10;
  cr.metric = 0;
  struct Case {
    int column;
    double x;
  };
  // Plot columns run from 17 to 57 for x from 0 to 40, one x per column, so column 27 gives 10 and
  // 37 gives 20; columns outside that range clamp to the ends.
  for (Case c : {Case{17, 0}, Case{27, 10}, Case{57, 40}, Case{70, 40}, Case{12, 0}, Case{0, 0},
                 Case{37, 20}}) {
    auto x = chartXAt(m, cr, c.column);
    ASSERT_TRUE(x.has_value()) << c.column;
    EXPECT_DOUBLE_EQ(*x, c.x) << c.column;
  }
  // A window whose span overflows still maps every column to a finite x.
  m.views[m.metrics[0]] = {-1.5e308, 1.5e308};
  // The span of 3e308 is not finite, yet the middle column 37 maps to 0 and the ends map to the
  // bounds.
  for (Case c : {Case{17, -1.5e308}, Case{37, 0}, Case{57, 1.5e308}, Case{12, -1.5e308}}) {
    auto x = chartXAt(m, cr, c.column);
    ASSERT_TRUE(x.has_value()) << c.column;
    EXPECT_DOUBLE_EQ(*x, c.x) << c.column;
  }
}

TEST(ChartXAt, NotOkWithoutWindowOrPlottingArea) {
  Model m = withSeries({0, 10});
  chartRect cr;
  cr.x = 0;
  cr.w = 8;  // border and axis only
  cr.h = 5;
  EXPECT_FALSE(chartXAt(m, cr, 7));
  cr.w = 9;
  // One more column leaves a single plotting column.
  EXPECT_TRUE(chartXAt(m, cr, 7));
  cr.metric = 1;  // no such metric
  EXPECT_FALSE(chartXAt(m, cr, 7));
  Model noData = withSeries({});
  cr.metric = 0;
  EXPECT_FALSE(chartXAt(noData, cr, 7));
  Model noView = withSeries({0, 10});
  noView.plotOf = nullptr;
  // A rect 60 wide with metric 0 would otherwise map, so the missing plotOf is the only reason
  // this fails.
  EXPECT_FALSE(chartXAt(noView, {{0, 0, 60, 10}, 0}, 30)) << "no view draws the chart";
}

TEST(ChartWindows, StayWithTheirMetricWhenAnotherSortsInAhead) {
  Model m = withSeries({0, 10}, "loss");
  m.points[SeriesKey{"a", "acc"}].push_back(MakePoint("e", 2, 5, 1));
  m.chartFocus = 0;
  // Zooms "loss" while it is still the only metric and has focus.
  m = zoomChart(std::move(m), keyZoomIn);
  m.crosshair["loss"] = 3;
  // Re-sorting puts "acc" first; the stored window and crosshair must follow the name "loss", not
  // index 0.
  rebuildMetrics(m);
  ASSERT_EQ(m.metrics, (std::vector<std::string>{"acc", "loss"}));
  EXPECT_EQ(m.chartFocus, 1) << "the focus stays on loss";
  EXPECT_TRUE(metricWindow(m, 1).has_value());
  // These are the zoom-in bounds computed from loss's -0.5..10.5 window.
  expectView(m, 1, 1.7, 8.3);
  EXPECT_EQ(m.views.count("acc"), 0u);
  EXPECT_EQ(m.crosshair.count("acc"), 0u);
}

}  // namespace
}  // namespace orvik::monitor
