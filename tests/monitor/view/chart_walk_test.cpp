// The chart panel finds the automatic window and the visible points in one
// walk over each series, or reads the digest the model kept of it. Giving
// every chart its automatic window as a stored one takes the general path
// instead (window, then filter); all must draw the same frame, and a series
// edited after its digest was kept must be drawn as edited.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chart_fixture.h"
#include "monitor/model/chart_window.h"
#include "monitor/series/stored_series.h"
#include "monitor/view/charts.h"

namespace orvik::monitor {
namespace {

using charttest::addSeries;
using charttest::modelOf;
using charttest::xy;

std::vector<xy> wave(int n, double step, double phase, double gapAt = -1) {
  std::vector<xy> out;
  for (int i = 0; i < n; ++i) {
    const double x = i * step + (gapAt >= 0 && i > gapAt ? 1e4 : 0);
    out.push_back({x, std::sin(i * 0.01 + phase) * 10 + phase});
  }
  return out;
}

layout twoCharts() {
  layout l;
  l.chartsArea = rect{0, 0, 120, 24};
  l.charts = {chartRect{{0, 0, 60, 24}, 0}, chartRect{{60, 0, 60, 24}, 1}};
  return l;
}

// m with a digest kept of every series, as applyRefresh keeps them.
Model withKeptDigests(Model m) {
  for (auto& [key, series] : m.points) {
    StoredSeries kept;
    kept.Append(std::vector<Point>(series.Points()), m.cfg.SeriesCap, m.cfg.GapFactor);
    series = std::move(kept);
  }
  return m;
}

TEST(ChartWalk, DrawsWhatTheWindowThenFilterPathDraws) {
  struct Case {
    const char* name;
    void (*fill)(Model&);
  };
  const std::vector<Case> cases = {
      {"dense series are thinned",
       [](Model& m) {
         addSeries(m, "a", "loss", wave(6000, 1, 0));
         addSeries(m, "b", "loss", wave(4000, 1.5, 2));
         addSeries(m, "a", "lr", wave(300, 2, 1));
       }},
      {"stages and gaps cut segments",
       [](Model& m) {
         addSeries(m, "a", "loss", wave(2000, 1, 0), "train");
         addSeries(m, "a", "loss", wave(2000, 1, 3), "eval");
         addSeries(m, "b", "loss", wave(3000, 1, 1, 1200));
         addSeries(m, "b", "lr", wave(10, 1, 1));
       }},
      {"a point of infinite x is left out",
       [](Model& m) {
         addSeries(m, "a", "loss", wave(1000, 1, 0));
         m.points[SeriesKey{"a", "loss"}][500].X = INFINITY;
         addSeries(m, "b", "lr", wave(700, 1, 0));
       }},
  };
  for (const Case& c : cases) {
    Model m = modelOf({"a", "b"});
    m.selected = 0;
    c.fill(m);
    m.crosshair[m.metrics[0]] = 700;
    const layout l = twoCharts();
    const std::string walked = renderCharts(m, l);
    EXPECT_EQ(walked, renderCharts(withKeptDigests(m), l)) << c.name;
    for (int idx = 0; idx < static_cast<int>(m.metrics.size()); ++idx) {
      const auto w = metricWindow(m, idx);
      ASSERT_TRUE(w) << c.name;
      m.views[m.metrics[idx]] = {w->min, w->max};
    }
    EXPECT_EQ(walked, renderCharts(m, l)) << c.name;
  }
}

TEST(ChartWalk, AnEditedSeriesIsNotDrawnFromItsOldDigest) {
  struct Case {
    const char* name;
    void (*change)(std::vector<Point>&);
  };
  const std::vector<Case> cases = {
      {"the last point moved", [](std::vector<Point>& p) { p.back().Y += 50; }},
      {"trimmed and appended to the same length",
       [](std::vector<Point>& p) {
         const Point last = p.back();
         p.erase(p.begin());
         p.push_back(MakePoint("late", last.Seq() + 1, last.X + 400, last.Y - 30));
       }},
      {"points appended",
       [](std::vector<Point>& p) {
         for (int i = 1; i <= 3; ++i) p.push_back(MakePoint("late", 0, p.back().X + 1, -20));
       }},
  };
  for (const Case& c : cases) {
    Model m = modelOf({"a", "b"});
    m.selected = 0;
    addSeries(m, "a", "loss", wave(6000, 1, 0));
    addSeries(m, "b", "loss", wave(3000, 1, 1, 1200));
    addSeries(m, "a", "lr", wave(300, 2, 1));
    Model stale = withKeptDigests(m);
    for (auto& [key, pts] : m.points) c.change(pts);
    for (auto& [key, pts] : stale.points) c.change(pts);
    const layout l = twoCharts();
    EXPECT_EQ(renderCharts(stale, l), renderCharts(m, l)) << c.name;
  }
}

}  // namespace
}  // namespace orvik::monitor
