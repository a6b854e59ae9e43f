// Charts over x and y values near the largest double: windows whose margin or
// span overflows, and long runs of zooming out and panning. No window may end
// up infinite and no label or readout may print nan or inf.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "chart_fixture.h"
#include "monitor/model/chart_window.h"
#include "monitor/view/plain_text.h"

namespace orvik::monitor {
namespace {

using charttest::addSeries;
using charttest::cell;
using charttest::modelOf;
using charttest::renderOne;
using charttest::select;
using charttest::xy;

constexpr double kMax = std::numeric_limits<double>::max();

// The chart's plain text has no "nan" or "inf" in any letter case.
void expectNoNonFinite(const Model& m, const std::string& what) {
  std::string text = plain::stripSGR(renderOne(m, cell(0, 0, 70, 12)));
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  EXPECT_EQ(text.find("nan"), std::string::npos) << what << "\n" << text;
  EXPECT_EQ(text.find("inf"), std::string::npos) << what << "\n" << text;
}

void expectFiniteViews(const Model& m, const std::string& what) {
  for (const auto& [idx, v] : m.views) {
    EXPECT_TRUE(std::isfinite(v.first) && std::isfinite(v.second))
        << what << ": [" << v.first << ", " << v.second << "]";
  }
}

Model selectedSeries(const std::vector<xy>& pts) {
  Model m = modelOf({"a"});
  addSeries(m, "a", "loss", pts);
  select(m, "a");
  return m;
}

TEST(ChartExtremes, AutomaticWindowsThatOverflowStayFinite) {
  struct Case {
    const char* name;
    std::vector<xy> pts;
  };
  const std::vector<Case> cases = {
      {"one x near the limit", {{1.7e308, 1}}},
      {"one x at the limit", {{kMax, 1}, {kMax, 2}}},
      {"one x at the negative limit", {{-kMax, 1}}},
      {"span past the limit", {{-1.7e308, 1}, {1.7e308, 2}}},
      {"margin past the limit", {{0, 1}, {1.7e308, 2}}},
      {"y span past the limit", {{0, -kMax}, {1, kMax}}},
      {"one y at the limit", {{0, kMax}, {1, kMax}}},
  };
  for (const Case& c : cases) {
    const Model m = selectedSeries(c.pts);
    const std::optional<xWindow> w = metricWindow(m, 0);
    ASSERT_TRUE(w.has_value()) << c.name;
    EXPECT_TRUE(std::isfinite(w->min) && std::isfinite(w->max)) << c.name;
    EXPECT_LE(w->min, w->max) << c.name;
    expectNoNonFinite(m, c.name);
  }
  // When the margin overflows, the window is the data's own range.
  const std::optional<xWindow> w = metricWindow(selectedSeries({{-1.7e308, 1}, {1.7e308, 2}}), 0);
  EXPECT_EQ(w, (xWindow{-1.7e308, 1.7e308}));
}

// One job's values at the ends of the double range beside another job's
// ordinary line: both lines draw, the labels read in exponent form.
TEST(ChartExtremes, GoldenExtremeValuesBesideAnOrdinaryLine) {
  Model m = modelOf({"a", "b"});
  addSeries(m, "a", "loss", {{0, -kMax}, {5, kMax}, {10, 0}});
  addSeries(m, "b", "loss", {{0, 1}, {5, 2}, {10, 3}});
  select(m, "a");
  const std::vector<std::string> want = {
      "╭─ loss  [●a ●b]  a: 0 ────────────────────╮",
      "│        │              ⢀⠤⠊⠑⠢⠤⣀            │",
      "│ 1.1e308│            ⡠⠒⠁      ⠉⠒⠢⢄⣀       │",
      "│        │         ⣀⠔⠉              ⠉⠒⠤⢄⡀  │",
      "│-3.6e307│ ⠈⠉⠉⠉⠉⢉⡩⠋⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉● │",
      "│        │    ⡠⠔⠁                          │",
      "│-1.8e308│ ⢀⠔⠊                             │",
      "│        └─────────────────────────────────│",
      "│         -0.5  1.562 3.625 5.688 7.75     │",
      "╰──────────────────────────────────────────╯",
  };
  const std::string got = renderOne(m, cell(0, 0, 44, 10));
  EXPECT_EQ(charttest::join(plain::plainLines(got)), charttest::join(want)) << "\n"
                                                                            << plain::stripSGR(got);
}

TEST(ChartExtremes, ZoomingOutAndPanningNeverOverflows) {
  Model m = selectedSeries({{0, 1}, {5, 3}, {10, 2}});
  for (int i = 0; i < 1600; ++i) m = zoomChart(m, keyZoomOut);
  expectFiniteViews(m, "after zooming out");
  expectNoNonFinite(m, "after zooming out");
  for (const double step : {keyPanStep, -keyPanStep}) {
    for (int i = 0; i < 30; ++i) {
      m = panChart(m, step);
      const std::string what = "pan " + std::to_string(step) + " #" + std::to_string(i);
      expectFiniteViews(m, what);
      expectNoNonFinite(m, what);
    }
  }
  // The mouse wheel anchors at the window's far edges.
  for (const int column : {0, 69}) {
    for (int i = 0; i < 20; ++i) {
      const std::optional<double> x = chartXAt(m, cell(0, 0, 70, 12), column);
      ASSERT_TRUE(x.has_value());
      m.crosshair[m.metrics[0]] = *x;
      m = zoomChartAt(m, 0, *x, wheelZoomOut);
      expectFiniteViews(m, "wheel at column " + std::to_string(column));
      expectNoNonFinite(m, "wheel at column " + std::to_string(column));
    }
  }
}

}  // namespace
}  // namespace orvik::monitor
