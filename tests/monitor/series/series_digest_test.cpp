/*
 * Checks that the digest of a series gives the same answers as plain walks over its points. A set
 * of synthetic shapes is each passed through DigestSeries: even and uneven steps, stage changes, x
 * starting over, a jump in x, repeated x, signed zeros, and copies of the even series with a NaN
 * or infinite value planted in them. When every value is finite, the test compares the digest's x
 * and y extremes, segment starts and typical step with direct computations and SplitSegments. It
 * also compares thinning through the digest's chunks with thinning a pointer list and with
 * DownsampleSeries on a copied range. A separate test pins typicalStep to the lower median of the
 * steps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "monitor/series/downsample.h"

namespace orvik::monitor {
namespace {

// Series shaped like what the model holds, each checked against the plain
// algorithms: the digest must never change what gets drawn.
struct Shape {
  std::string name;
  std::vector<Point> pts;
};

// Builds n points whose sequence number is the index and whose x, y and stage text come from the
// three functions of the index.
std::vector<Point> series(std::size_t n, double (*x)(std::size_t), double (*y)(std::size_t),
                          const char* (*stage)(std::size_t)) {
  std::vector<Point> pts;
  // Consecutive points of one stage share a label, as they do out of a pass.
  StageRef label;
  std::string labelText;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string text = stage(i);
    // A new StageRef is made only when the text changes, so a run of one stage shares one label.
    // The i == 0 test makes the first point build its label from its own text even when that text
    // equals the empty starting labelText.
    if (i == 0 || text != labelText) {
      label = StageRef(text);
      labelText = text;
    }
    pts.emplace_back(PointStamp::Make(static_cast<std::int64_t>(i), "e", "", label), x(i), y(i));
  }
  return pts;
}

const char* noStage(std::size_t) {
  return "";
}

// For "steps of two sizes", x = i + i / 3 gives 0, 1, 2, 4, 5, 6, 8, so steps are 1 or 2. For
// "restarts", x drops back to 0 at i = 1100 and i = 2200. For "gaps", x jumps by 5001 after i =
// 1500. For "repeated x", x = i / 2 gives each x twice.
std::vector<Shape> shapes() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<Shape> out = {
      {"even steps", series(
                         5000, [](std::size_t i) { return double(i); },
                         [](std::size_t i) { return std::sin(double(i) * 0.01); }, noStage)},
      {"steps of two sizes", series(
                                 3001, [](std::size_t i) { return double(i + i / 3); },
                                 [](std::size_t i) { return double(i % 17); }, noStage)},
      {"many step sizes", series(
                              2000, [](std::size_t i) { return double(i * i) * 0.5; },
                              [](std::size_t i) { return double((i * 7919) % 101); }, noStage)},
      {"stage changes", series(
                            4000, [](std::size_t i) { return double(i); },
                            [](std::size_t i) { return double(i % 5); },
                            [](std::size_t i) { return (i / 700) % 2 == 0 ? "train" : "eval"; })},
      {"restarts", series(
                       3000, [](std::size_t i) { return double(i % 1100); },
                       [](std::size_t i) { return -double(i); }, noStage)},
      {"gaps", series(
                   3000, [](std::size_t i) { return double(i) + (i > 1500 ? 5000.0 : 0.0); },
                   [](std::size_t i) { return std::cos(double(i)); }, noStage)},
      {"repeated x and flat y", series(
                                    2500, [](std::size_t i) { return double(i / 2); },
                                    [](std::size_t) { return 0.0; }, noStage)},
      {"signed zeros", series(
                           1200, [](std::size_t i) { return double(i); },
                           [](std::size_t i) { return i % 2 == 0 ? 0.0 : -0.0; }, noStage)},
  };
  // Each non-finite shape copies the points of the even-steps shape and changes one or two values,
  // leaving out[0] itself untouched.
  Shape withNaN{"a NaN y inside a chunk", out[0].pts};
  withNaN.pts[10].Y = nan;
  // Index seriesChunk * 3 - 1 is the last index before 3 * seriesChunk.
  withNaN.pts[seriesChunk * 3 - 1].Y = nan;
  out.push_back(withNaN);
  Shape openingNaN{"a NaN y opening a chunk", out[0].pts};
  // Index seriesChunk * 2 is a whole multiple of seriesChunk, which the shape's name calls the
  // opening of a chunk.
  openingNaN.pts[seriesChunk * 2].Y = nan;
  out.push_back(openingNaN);
  Shape infiniteY{"an infinite y inside a chunk", out[0].pts};
  infiniteY.pts[seriesChunk + 5].Y = -std::numeric_limits<double>::infinity();
  out.push_back(infiniteY);
  Shape withInf{"an infinite x", out[0].pts};
  withInf.pts[400].X = std::numeric_limits<double>::infinity();
  out.push_back(withInf);
  return out;
}

// The addresses point into pts, so the caller must keep that vector alive and unresized while they
// are used.
std::vector<const Point*> pointers(const std::vector<Point>& pts) {
  std::vector<const Point*> out;
  for (const Point& p : pts) out.push_back(&p);
  return out;
}

TEST(SeriesDigest, AgreesWithTheWalkItReplaces) {
  for (const Shape& s : shapes()) {
    SeriesDigest d;
    // The digest is expected to succeed exactly when every x and y is finite. Shapes holding a NaN
    // or an infinity stop after this check.
    const bool digested = DigestSeries(s.pts, d);
    bool clean = true;
    for (std::size_t i = 0; i < s.pts.size(); ++i) {
      if (!std::isfinite(s.pts[i].X) || !std::isfinite(s.pts[i].Y)) {
        clean = false;
      }
    }
    EXPECT_EQ(digested, clean) << s.name;
    if (!digested) continue;

    // The reference extremes start from the first point and use std::min/std::max, which keep the
    // earlier value on ties.
    double lo = s.pts[0].Y, hi = s.pts[0].Y, minX = s.pts[0].X, maxX = s.pts[0].X;
    for (const Point& p : s.pts) {
      lo = std::min(lo, p.Y);
      hi = std::max(hi, p.Y);
      minX = std::min(minX, p.X);
      maxX = std::max(maxX, p.X);
    }
    EXPECT_EQ(d.minY, lo) << s.name;
    // 0.0 and -0.0 compare equal, so only signbit tells them apart. In "signed zeros" the first y
    // is +0.0 and -0.0 < 0.0 is false, so lo stays +0.0 and the digest's minY must also be +0.0.
    EXPECT_EQ(std::signbit(d.minY), std::signbit(lo)) << s.name;
    EXPECT_EQ(d.maxY, hi) << s.name;
    EXPECT_EQ(d.minX, minX) << s.name;
    EXPECT_EQ(d.maxX, maxX) << s.name;

    // The same cuts as SplitSegments, from the survey the digest made.
    std::vector<std::size_t> want;
    // Turns segment sizes into start indices. For example, sizes 700, 700, 600 give starts 0, 700,
    // 1400.
    std::size_t at = 0;
    for (const auto& seg : SplitSegments(s.pts, 8)) {
      want.push_back(at);
      at += seg.size();
    }
    EXPECT_EQ(d.survey.Starts(s.pts, 8), want) << s.name;
    EXPECT_EQ(d.survey.Typical(s.pts), typicalStep(s.pts)) << s.name;

    // Thinning any range through the chunks picks the very points that
    // DownsampleSeries picks from a copy of the range.
    const auto ptrs = pointers(s.pts);
    // Three ranges are tried: the whole series at width 40, the series less 7 at the front and 3
    // at the back at width 13, and 33..900 at width 9. Every shape has at least 1200 points, so
    // 900 stays in range.
    for (const auto& [begin, end, width] : {std::tuple{std::size_t{0}, s.pts.size(), 40},
                                            std::tuple{std::size_t{7}, s.pts.size() - 3, 13},
                                            std::tuple{std::size_t{33}, std::size_t{900}, 9}}) {
      std::vector<const Point*> got;
      downsampleRange(s.pts, d, begin, end, width, got);
      std::vector<const Point*> plain;
      downsampleRange(ptrs, begin, end, width, plain);
      // Comparing pointers, not values, requires both calls to pick addresses inside the same
      // s.pts.
      EXPECT_EQ(got, plain) << s.name << " " << begin << ".." << end;
      const std::vector<Point> copy(s.pts.begin() + static_cast<std::ptrdiff_t>(begin),
                                    s.pts.begin() + static_cast<std::ptrdiff_t>(end));
      // DownsampleSeries returns copies, so its picks are matched by sequence number. That number
      // is the point's index in the full series.
      const std::vector<Point> thinned = DownsampleSeries(copy, width);
      ASSERT_EQ(thinned.size(), got.size()) << s.name;
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(thinned[i].Seq(), got[i]->Seq()) << s.name << " #" << i;
      }
    }
  }
}

// 101 points give 100 steps, each 1 + (i * 37) % 23. With an even count of steps, index (100 - 1)
// / 2 = 49 of the sorted list is the lower of the two middle values.
TEST(SegmentSurvey, TypicalStepWithManyDistinctStepsIsTheLowerMedian) {
  std::vector<Point> pts;
  double x = 0;
  for (int i = 0; i < 101; ++i) {
    pts.push_back(MakePoint("e", i, x, 0));
    x += 1 + (i * 37) % 23;  // 23 different steps
  }
  std::vector<double> steps;
  for (std::size_t i = 1; i < pts.size(); ++i) steps.push_back(pts[i].X - pts[i - 1].X);
  std::sort(steps.begin(), steps.end());
  EXPECT_EQ(typicalStep(pts), steps[(steps.size() - 1) / 2]);
}

}  // namespace
}  // namespace orvik::monitor
