// Smoothing, the log axis and the time axes of a chart, and the cache that
// keeps their results between frames.

#include "monitor/series/series_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "monitor/series/downsample.h"
#include "monitor/series/series_transform_cache.h"
#include "monitor/series/stored_series.h"

namespace orvik::monitor {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

std::vector<double> ysOf(const StoredSeries& s) {
  std::vector<double> out;
  for (const Point& p : s) out.push_back(p.Y);
  return out;
}

std::vector<double> xsOf(const StoredSeries& s) {
  std::vector<double> out;
  for (const Point& p : s) out.push_back(p.X);
  return out;
}

void expectNear(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    if (std::isnan(want[i])) {
      EXPECT_TRUE(std::isnan(got[i]));
    } else if (std::isinf(want[i])) {
      EXPECT_EQ(got[i], want[i]);
    } else {
      EXPECT_NEAR(got[i], want[i], 1e-9);
    }
  }
}

// Points at steps 0, 1, ... with the given values, no times.
std::vector<Point> steps(const std::vector<double>& ys) {
  std::vector<Point> out;
  for (std::size_t i = 0; i < ys.size(); ++i) {
    out.push_back(MakePoint("e" + std::to_string(i), static_cast<std::int64_t>(i),
                            static_cast<double>(i), ys[i]));
  }
  return out;
}

TEST(SmoothPerSegment, DebiasedAverageRestartsAtEverySegment) {
  struct Case {
    std::string name;
    std::vector<double> ys;
    std::vector<std::size_t> starts;
    double w;
    std::vector<double> want;
  };
  const std::vector<Case> cases = {
      // Debiasing: a flat line stays where it is from its first point on.
      {"flat", {5, 5, 5}, {0}, 0.6, {5, 5, 5}},
      {"first point is its own value", {1, 2}, {0}, 0.6, {1, 1.625}},
      {"strong weight", {0, 10}, {0}, 0.9, {0, 1 / 0.19}},
      {"one segment carries the past", {10, 10, 0}, {0}, 0.6, {10, 10, 3.84 / 0.784}},
      {"a new segment starts afresh", {10, 10, 0, 0}, {0, 2}, 0.6, {10, 10, 0, 0}},
      {"segment of one point", {3, 7, 9}, {0, 1, 2}, 0.9, {3, 7, 9}},
      {"a NaN passes and leaves the average", {1, nan, 2}, {0}, 0.6, {1, nan, 1.625}},
      {"an infinity passes and leaves the average",
       {1, inf, -inf, 2},
       {0},
       0.6,
       {1, inf, -inf, 1.625}},
      {"weight 0 is no smoothing", {4, -2, 8}, {0}, 0, {4, -2, 8}},
      {"nothing", {}, {}, 0.6, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectNear(SmoothPerSegment(c.ys, c.starts, c.w), c.want);
  }
}

TEST(TransformSeries, SmoothingFollowsTheSegmentsOfTheStoredSeries) {
  // A stage change before the third point: the eval values are not pulled
  // towards the train values.
  std::vector<Point> pts = steps({1, 2});
  pts.push_back(MakePoint("e2", 2, 2, 50, "", "eval"));
  const TransformedSeries t = TransformSeries(pts, SeriesMode{1, chartAxis::step, false}, 8);
  expectNear(ysOf(t.shown), {1, 1.625, 50});
  expectNear(ysOf(t.raw), {1, 2, 50});
  expectNear(t.rawValue, {1, 2, 50});
  expectNear(t.shownValue, {1, 1.625, 50});
  EXPECT_EQ(t.shown.Digest()->SegmentStarts(t.shown.Points(), 8), (std::vector<std::size_t>{0, 2}));
}

TEST(TransformSeries, LogAxisLeavesOutZeroAndNegativeValuesAndCountsThem) {
  const TransformedSeries t = TransformSeries(steps({0, -1, 1e-300, 100, 1, 4.9e-324}),
                                              SeriesMode{0, chartAxis::step, true}, 8);
  expectNear(xsOf(t.shown), {2, 3, 4, 5});
  expectNear(ysOf(t.shown), {-300, 2, 0, std::log10(4.9e-324)});
  EXPECT_EQ(t.nonPositive, 2);
  expectNear(t.rawValue, {1e-300, 100, 1, 4.9e-324});
  EXPECT_TRUE(t.raw.empty());  // no faint line without smoothing
  ASSERT_NE(t.shown.Digest(), nullptr);
  EXPECT_TRUE(t.shown.Digest()->Digested());
}

// Values that are not finite are no values <= 0: they stay as they are, so
// that the chart can mark where the series stopped being finite.
TEST(TransformSeries, LogAxisKeepsValuesThatAreNotFinite) {
  const TransformedSeries t =
      TransformSeries(steps({0, 100, nan, inf, -inf, 10}), SeriesMode{0, chartAxis::step, true}, 8);
  expectNear(xsOf(t.shown), {1, 2, 3, 4, 5});
  expectNear(ysOf(t.shown), {2, nan, inf, -inf, 1});
  EXPECT_EQ(t.nonPositive, 1);
  expectNear(t.rawValue, {100, nan, inf, -inf, 10});
  ASSERT_NE(t.shown.Digest(), nullptr);
  EXPECT_FALSE(t.shown.Digest()->Digested());
}

TEST(TransformSeries, LogOfSmoothedValuesKeepsWhatIsPositive) {
  // Smoothed: -1, then (-0.24 + 1.6) / 0.64 = 2.125. The raw -1 cannot be
  // drawn, nor can its smoothed value; the second point can, both ways.
  const TransformedSeries t =
      TransformSeries(steps({-1, 4}), SeriesMode{1, chartAxis::step, true}, 8);
  EXPECT_EQ(t.nonPositive, 1);
  expectNear(ysOf(t.shown), {std::log10(2.125)});
  expectNear(ysOf(t.raw), {std::log10(4)});
  expectNear(t.rawValue, {4});
  expectNear(t.shownValue, {2.125});
}

TEST(TransformSeries, AllValuesBelowZeroLeaveAnEmptySeries) {
  const TransformedSeries t =
      TransformSeries(steps({0, -3}), SeriesMode{2, chartAxis::step, true}, 8);
  EXPECT_TRUE(t.shown.empty());
  EXPECT_TRUE(t.raw.empty());
  EXPECT_EQ(t.nonPositive, 2);
}

// Steps 10 .. 14 at even steps; in time the train stage runs 10:00:00 ..
// 10:00:03 and, after a pause, the eval stage 10:05:00 .. 10:05:01. One
// point has no time.
std::vector<Point> stagedRun() {
  return {
      MakePoint("a", 1, 10, 4, "2026-01-01T10:00:00Z", "train"),
      MakePoint("b", 2, 11, 2, "2026-01-01T10:00:01.5Z", "train"),
      MakePoint("c", 3, 12, 2, "2026-01-01T11:00:03+01:00", "train"),
      MakePoint("d", 4, 13, 9, "not a time", "train"),
      MakePoint("e", 5, 14, 6, "2026-01-01T10:05:00Z", "eval"),
      MakePoint("f", 6, 15, 8, "2026-01-01T10:05:01Z", "eval"),
  };
}

TEST(TransformSeries, TimeAxesReadTheEventTimes) {
  const double start = 1767261600;  // 2026-01-01T10:00:00Z
  struct Case {
    std::string name;
    chartAxis axis;
    std::vector<double> xs;
    std::int64_t untimed;
  };
  const std::vector<Case> cases = {
      {"step", chartAxis::step, {10, 11, 12, 13, 14, 15}, 0},
      {"since start", chartAxis::sinceStart, {0, 1.5, 3, 300, 301}, 1},
      {"wall clock",
       chartAxis::wallClock,
       {start, start + 1.5, start + 3, start + 300, start + 301},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TransformedSeries t = TransformSeries(stagedRun(), SeriesMode{0, c.axis, false}, 8);
    expectNear(xsOf(t.shown), c.xs);
    EXPECT_EQ(t.untimed, c.untimed);
    // Stage and stamp go with each point.
    EXPECT_EQ(t.shown.back().Stage(), "eval");
  }
}

TEST(TransformSeries, TimeAxisCutsAtTheStageChangeAndAtAPauseInTime) {
  // On steps the series is even: one cut, at the stage change. In time the
  // pause is a gap as well, and here falls at the same place; smoothing
  // starts afresh there either way.
  const TransformedSeries t =
      TransformSeries(stagedRun(), SeriesMode{1, chartAxis::sinceStart, false}, 8);
  EXPECT_EQ(t.shown.Digest()->SegmentStarts(t.shown.Points(), 8), (std::vector<std::size_t>{0, 3}));
  EXPECT_DOUBLE_EQ(t.shown[3].Y, 6);

  // Within one stage a pause in time is a gap on the time axis only.
  std::vector<Point> paused;
  const char* times[] = {"2026-01-01T10:00:00Z", "2026-01-01T10:00:01Z", "2026-01-01T10:00:02Z",
                         "2026-01-01T10:00:03Z", "2026-01-01T11:00:00Z"};
  for (int i = 0; i < 5; ++i) paused.push_back(MakePoint("p", i, i, 10.0 * i, times[i], "train"));
  EXPECT_EQ(segmentStarts(paused, 8), (std::vector<std::size_t>{0}));
  const TransformedSeries timed =
      TransformSeries(paused, SeriesMode{1, chartAxis::sinceStart, false}, 8);
  EXPECT_EQ(timed.shown.Digest()->SegmentStarts(timed.shown.Points(), 8),
            (std::vector<std::size_t>{0, 4}));
  EXPECT_DOUBLE_EQ(timed.shown[4].Y, 40);
  const TransformedSeries stepped =
      TransformSeries(paused, SeriesMode{1, chartAxis::step, false}, 8);
  EXPECT_LT(stepped.shown[4].Y, 40);
}

TEST(SeriesTransformCache, BuildsAgainOnlyWhenTheSeriesOrTheModeChanged) {
  SeriesTransformCache cache;
  const SeriesKey key{"job", "loss"};
  StoredSeries s;
  s.Append(steps({1, 2, 3}), 100, 8);
  const SeriesMode smooth{1, chartAxis::step, false};

  const auto first = cache.Get(key, s, smooth, 8);
  EXPECT_EQ(cache.Get(key, s, smooth, 8), first);
  EXPECT_EQ(cache.Builds(), 1u);

  const SeriesMode logged{1, chartAxis::step, true};
  EXPECT_NE(cache.Get(key, s, logged, 8), first);
  EXPECT_EQ(cache.Builds(), 2u);

  // A refresh appends: the series takes a new digest.
  std::vector<Point> more = {MakePoint("e3", 3, 3, 4)};
  s.Append(std::move(more), 100, 8);
  const auto grown = cache.Get(key, s, logged, 8);
  EXPECT_EQ(grown->shown.size(), 4u);
  EXPECT_EQ(cache.Builds(), 3u);
  // What an earlier frame holds stays whole.
  EXPECT_EQ(first->shown.size(), 3u);

  // Entries of series the model dropped go; a later frame builds afresh.
  cache.Retain([](const SeriesKey&) { return true; });
  EXPECT_EQ(cache.Get(key, s, logged, 8), grown);
  cache.Retain([&](const SeriesKey& k) { return !(k == key); });
  EXPECT_NE(cache.Get(key, s, logged, 8), grown);
  EXPECT_EQ(cache.Builds(), 4u);

  // A series built by hand has no digest; an edit is seen.
  StoredSeries hand(steps({1, 2}));
  EXPECT_EQ(cache.Get(key, hand, smooth, 8)->rawValue.back(), 2);
  hand[1].Y = 5;
  EXPECT_EQ(cache.Get(key, hand, smooth, 8)->rawValue.back(), 5);
}

}  // namespace
}  // namespace orvik::monitor
