// The thinned history of a series: whatever falls off the front of the kept
// points is folded into buckets that never lose an extreme, never join
// points across a stage change or a step back, and never outgrow their bound.

#include "monitor/series/series_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "monitor/series/stored_series.h"

namespace orvik::monitor {
namespace {

constexpr double thinNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double thinInf = std::numeric_limits<double>::infinity();

struct thinPt {
  double x;
  double y;
  const char* stage = "";
};

SeriesHistory thinnedHistoryOf(const std::vector<thinPt>& pts) {
  SeriesHistory h;
  std::int64_t seq = 0;
  for (const thinPt& p : pts) {
    ++seq;
    h.Add(MakePoint("e" + std::to_string(seq), seq, p.x, p.y, "", p.stage));
  }
  return h;
}

// A loss curve: falling from 10, with one deep dip at x = dipAt.
std::vector<thinPt> thinLossCurve(int n, int dipAt) {
  std::vector<thinPt> out;
  for (int i = 0; i < n; ++i) {
    const double y = i == dipAt ? 0.001 : 0.5 + 9.5 / (1 + i * 0.01);
    out.push_back({static_cast<double>(i), y});
  }
  return out;
}

TEST(SeriesHistory, KeepsEveryExtremeAndBoundaryWhileBucketsDouble) {
  struct tc {
    const char* name;
    int n;
    int dipAt;
    std::int64_t width;
    std::size_t buckets;
  };
  const std::vector<tc> cases = {
      {"one bucket a point", 300, 150, 1, 300},
      {"just past the bound", 513, 7, 2, 257},
      {"long run", 300000, 1000, 1024, 293},
      {"dip at the very end", 4096, 4095, 8, 512},
  };
  for (const tc& c : cases) {
    SCOPED_TRACE(c.name);
    const SeriesHistory h = thinnedHistoryOf(thinLossCurve(c.n, c.dipAt));
    EXPECT_EQ(h.Count(), c.n);
    EXPECT_EQ(h.Width(), c.width);
    EXPECT_EQ(h.Buckets().size(), c.buckets);
    EXPECT_LE(h.Bytes(), 64u * 1024);

    // The buckets tile the run: each starts right after the previous ends,
    // and none holds more than the width.
    double minY = thinInf;
    double minX = -1;
    std::int64_t counted = 0;
    for (std::size_t i = 0; i < h.Buckets().size(); ++i) {
      const HistoryBucket& b = h.Buckets()[i];
      EXPECT_LE(b.count, h.Width());
      EXPECT_EQ(b.lastX - b.firstX + 1, static_cast<double>(b.count));
      EXPECT_EQ(b.lastSeq - b.firstSeq + 1, b.count);
      if (i > 0) {
        EXPECT_EQ(b.firstX, h.Buckets()[i - 1].lastX + 1);
      }
      EXPECT_FALSE(b.breakBefore || b.mixed);
      if (b.minY < minY) {
        minY = b.minY;
        minX = b.minX;
      }
      counted += b.count;
    }
    EXPECT_EQ(counted, c.n);
    EXPECT_EQ(h.Buckets().front().firstX, 0);
    EXPECT_EQ(h.Buckets().back().lastX, c.n - 1);
    EXPECT_EQ(minY, 0.001);
    EXPECT_EQ(minX, c.dipAt);
    EXPECT_EQ(h.Buckets().front().maxY, 10);
  }
}

TEST(SeriesHistory, BreaksAtStageChangesAndStepsBack) {
  struct tc {
    const char* name;
    std::vector<thinPt> pts;
    // The first x of each bucket that starts a new line.
    std::vector<double> breaksAt;
  };
  const std::vector<tc> cases = {
      {"stage change", {{0, 1, "a"}, {1, 2, "a"}, {2, 3, "b"}, {3, 4, "b"}}, {2}},
      {"x goes back", {{0, 1}, {1, 2}, {2, 3}, {1, 4}, {2, 5}}, {1}},
      {"same x again is no break", {{0, 1}, {1, 2}, {1, 3}}, {}},
      {"back to an earlier stage", {{0, 1, "a"}, {1, 1, "b"}, {2, 1, "a"}}, {1, 2}},
  };
  for (const tc& c : cases) {
    SCOPED_TRACE(c.name);
    // Widen the buckets first so the points of a line would join one bucket.
    std::vector<thinPt> pts;
    for (int i = 0; i < 600; ++i) pts.push_back({-1000.0 + i, 0, c.pts.front().stage});
    const SeriesHistory h = thinnedHistoryOf(pts);
    SeriesHistory more = h;
    std::int64_t seq = 1000;
    for (const thinPt& p : c.pts) more.Add(MakePoint("x", ++seq, p.x, p.y, "", p.stage));
    std::vector<double> breaks;
    for (const HistoryBucket& b : more.Buckets()) {
      EXPECT_FALSE(b.mixed);
      if (b.breakBefore) breaks.push_back(b.firstX);
    }
    // Stepping from -401 to 0 goes forward: the first new point joins.
    EXPECT_EQ(breaks, c.breaksAt);
  }
}

TEST(SeriesHistory, BreaksKeepTheBoundWhenTheyComeEveryPoint) {
  // x goes back at every other point: no two lines could share a bucket,
  // so merges must cross breaks, and the buckets say they did.
  std::vector<thinPt> pts;
  for (int i = 0; i < 5000; ++i) pts.push_back({static_cast<double>(i % 2 == 0 ? i : i - 2), 1.0});
  const SeriesHistory h = thinnedHistoryOf(pts);
  EXPECT_LE(h.Buckets().size(), SeriesHistory::MaxBuckets);
  EXPECT_EQ(h.Count(), 5000);
  bool anyMixed = false;
  for (const HistoryBucket& b : h.Buckets()) anyMixed = anyMixed || b.mixed;
  EXPECT_TRUE(anyMixed);
}

TEST(SeriesHistory, NonFiniteValuesAreCountedButNeverExtremes) {
  struct tc {
    const char* name;
    std::vector<double> ys;
    bool finite;
    double minY, maxY;
    std::int32_t nonFinite;
  };
  const std::vector<tc> cases = {
      {"NaN between", {3, thinNaN, 1, 2}, true, 1, 3, 1},
      {"infinities around", {thinInf, 2, -thinInf, 5}, true, 2, 5, 2},
      {"NaN first", {thinNaN, 4, 6}, true, 4, 6, 1},
      {"nothing finite", {thinNaN, thinInf, -thinInf}, false, 0, 0, 3},
  };
  for (const tc& c : cases) {
    SCOPED_TRACE(c.name);
    // Padding that leaves buckets of 4, all full: the values open the next.
    std::vector<thinPt> pts;
    for (int i = 0; i < 1500; ++i) pts.push_back({static_cast<double>(i), 0});
    SeriesHistory h = thinnedHistoryOf(pts);
    ASSERT_EQ(h.Width(), 4);
    double x = 1500;
    std::int64_t seq = 5000;
    for (double y : c.ys) h.Add(MakePoint("n", ++seq, x++, y));
    const HistoryBucket& b = h.Buckets().back();
    EXPECT_EQ(b.count, static_cast<std::int64_t>(c.ys.size()));
    EXPECT_EQ(b.finite(), c.finite);
    EXPECT_EQ(b.nonFinite, c.nonFinite);
    if (c.finite) {
      EXPECT_EQ(b.minY, c.minY);
      EXPECT_EQ(b.maxY, c.maxY);
      EXPECT_TRUE(std::isfinite(b.minX) && std::isfinite(b.maxX));
    }
  }
}

TEST(StoredSeriesHistory, WhatTheCapPushesOutIsThinnedNotLost) {
  StoredSeries s;
  std::vector<Point> batch;
  for (std::int64_t i = 0; i < 3000; ++i) {
    batch.push_back(MakePoint("e", i, static_cast<double>(i), i == 10 ? -5.0 : 1.0));
    if (batch.size() == 700) {
      s.Append(std::move(batch), 1000, 8);
      batch.clear();
    }
  }
  s.Append(std::move(batch), 1000, 8);
  EXPECT_EQ(s.size(), 1000u);
  EXPECT_EQ(s.front().X, 2000);
  EXPECT_EQ(s.History().Count(), 2000);
  EXPECT_EQ(s.TotalCount(), 3000);
  EXPECT_EQ(s.History().Buckets().front().firstX, 0);
  EXPECT_EQ(s.History().Buckets().back().lastX, 1999);
  const auto dip = std::find_if(s.History().Buckets().begin(), s.History().Buckets().end(),
                                [](const HistoryBucket& b) { return b.minY == -5; });
  ASSERT_NE(dip, s.History().Buckets().end());
  EXPECT_EQ(dip->minX, 10);

  // Below the cap nothing is thinned.
  StoredSeries small;
  small.Append(std::vector<Point>{MakePoint("a", 1, 1, 1), MakePoint("b", 2, 2, 2)}, 1000, 8);
  EXPECT_TRUE(small.History().empty());
  EXPECT_EQ(small.TotalCount(), 2);
}

}  // namespace
}  // namespace orvik::monitor
