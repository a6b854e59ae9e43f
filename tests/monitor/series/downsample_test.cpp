/*
 * Tests the helpers that thin a series for a chart: the typical x step, the cuts that split a
 * series into runs, the bin count and each bin's index range, the threshold for thinning, and the
 * first, lowest, highest and last point kept per bin. Test points take their index as sequence
 * number, so results are checked by which indices survive.
 */
#include "monitor/series/downsample.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvik::monitor {
namespace {

// x comes from xs, y and the sequence number are the index, and the stage is empty where stages
// runs out.
std::vector<Point> pointsAt(const std::vector<double>& xs,
                            const std::vector<std::string>& stages = {}) {
  std::vector<Point> pts;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    pts.push_back(MakePoint("e" + std::to_string(i), static_cast<std::int64_t>(i), xs[i],
                            static_cast<double>(i), "", i < stages.size() ? stages[i] : ""));
  }
  return pts;
}

std::vector<std::vector<double>> segmentXs(const std::vector<std::vector<Point>>& segs) {
  std::vector<std::vector<double>> out;
  for (const auto& s : segs) {
    out.emplace_back();
    for (const auto& p : s) out.back().push_back(p.X);
  }
  return out;
}

// Steps that go back or stand still are skipped, and with none left the result is 0. Of the four
// steps 1, 1, 2, 10, the lower of the two middle ones, 1, is taken.
TEST(TypicalStep, IsTheLowerMedianOfPositiveSteps) {
  struct Case {
    std::vector<double> xs;
    double want;
  };
  const Case cases[] = {
      {{}, 0},
      {{5}, 0},
      {{3, 3, 3}, 0},
      {{5, 4, 3}, 0},
      {{0, 1, 2, 4, 14}, 1},    // steps 1, 1, 2, 10
      {{0, 1, 3, 13}, 2},       // steps 1, 2, 10
      {{0, 10, 9, 11, 11}, 2},  // steps 10, 2 (backwards and equal skipped)
  };
  for (const auto& c : cases) EXPECT_EQ(typicalStep(pointsAt(c.xs)), c.want);
}

TEST(SplitSegments, CutsAtStageChangesBackStepsAndGaps) {
  struct Case {
    std::string name;
    std::vector<double> xs;
    std::vector<std::string> stages;
    double gapFactor;
    std::vector<std::vector<double>> want;
  };
  // With a typical step of 1, factor 8 allows steps up to 8, so 3 to 20 cuts and 3 to 11 does not.
  // A step back always cuts, as does any change of stage, the empty stage included.
  const Case cases[] = {
      {"empty", {}, {}, 8, {}},
      {"single point", {4}, {}, 8, {{4}}},
      {"gap beyond factor", {0, 1, 2, 3, 20}, {}, 8, {{0, 1, 2, 3}, {20}}},
      {"step of exactly the factor is no cut", {0, 1, 2, 3, 11}, {}, 8, {{0, 1, 2, 3, 11}}},
      {"restart", {5, 6, 0, 1}, {}, 8, {{5, 6}, {0, 1}}},
      {"equal x is no cut", {1, 1, 2, 2}, {}, 8, {{1, 1, 2, 2}}},
      {"all equal: only stages cut", {3, 3, 3}, {"a", "a", "b"}, 8, {{3, 3}, {3}}},
      {"stage change", {1, 2, 3}, {"train", "train", "eval"}, 8, {{1, 2}, {3}}},
      {"empty stage is a stage", {1, 2, 3}, {"", "x", ""}, 8, {{1}, {2}, {3}}},
  };
  for (const auto& c : cases) {
    const auto pts = pointsAt(c.xs, c.stages);
    const auto segs = SplitSegments(pts, c.gapFactor);
    EXPECT_EQ(segmentXs(segs), c.want) << c.name;
    std::size_t total = 0;
    for (const auto& s : segs) total += s.size();
    // The segments together hold every input point.
    EXPECT_EQ(total, pts.size()) << c.name;
  }
}

// Two bins per column, with at least one. binRange(bin, bins, n) spans bin·n/bins up to
// (bin+1)·n/bins, floored. 19·21/20 floors to 19 and the end is 21, so the last bin takes two
// points, while bin 2 of 5 over 3 points is empty.
TEST(Downsample, BinsAndThreshold) {
  EXPECT_EQ(downsampleBins(40), 80);
  EXPECT_EQ(downsampleBins(0), 1);
  EXPECT_EQ(downsampleBins(-3), 1);

  EXPECT_EQ(binRange(0, 20, 21), (std::pair<std::size_t, std::size_t>{0, 1}));
  EXPECT_EQ(binRange(18, 20, 21), (std::pair<std::size_t, std::size_t>{18, 19}));
  EXPECT_EQ(binRange(19, 20, 21), (std::pair<std::size_t, std::size_t>{19, 21}));
  EXPECT_EQ(binRange(2, 5, 3), (std::pair<std::size_t, std::size_t>{1, 1}));

  std::vector<double> xs160(160);
  for (int i = 0; i < 160; ++i) xs160[i] = i;
  auto xs161 = xs160;
  xs161.push_back(160);
  // 40 columns give 80 bins and a limit of 2 × 80 = 160 points: 160 points stay as they are, 161
  // are thinned.
  EXPECT_FALSE(shouldDownsample(pointsAt(xs160), 40, 2.0));
  EXPECT_TRUE(shouldDownsample(pointsAt(xs161), 40, 2.0));
  // A non-positive factor means the default of 2.
  EXPECT_FALSE(shouldDownsample(pointsAt(xs160), 40, 0));
  EXPECT_TRUE(shouldDownsample(pointsAt(xs161), 40, -1));
  // The limit is the integer part of factor x bins: 2.5 x 2 = 5.
  EXPECT_FALSE(shouldDownsample(pointsAt({0, 1, 2, 3, 4}), 1, 2.5));
  EXPECT_TRUE(shouldDownsample(pointsAt({0, 1, 2, 3, 4, 5}), 1, 2.5));
}

std::vector<Point> withYs(const std::vector<double>& ys) {
  std::vector<Point> pts;
  for (std::size_t i = 0; i < ys.size(); ++i) {
    pts.push_back(MakePoint("e", static_cast<std::int64_t>(i), static_cast<double>(i), ys[i]));
  }
  return pts;
}

std::vector<std::int64_t> seqs(const std::vector<Point>& pts) {
  std::vector<std::int64_t> out;
  for (const auto& p : pts) out.push_back(p.Seq());
  return out;
}

// Each bin adds its first, lowest, highest and last point in that order, whatever their order in
// the input, so {5, 9, 1, 5} gives 0, 2, 1, 3. An index equal to the one before is left out, so
// {5, 5, 5} gives 0, 2.
TEST(DownsampleSeries, KeepsFirstMinMaxLastPerBin) {
  struct Case {
    std::string name;
    std::vector<double> ys;
    int chartWidth;
    std::vector<std::int64_t> want;
  };
  const Case cases[] = {
      {"few points stay unchanged", {3, 1, 2}, 10, {0, 1, 2}},
      {"one bin for no width", {5, 1, 9, 4, 7}, 0, {0, 1, 2, 4}},
      {"ties keep the earliest", {2, 1, 1, 3, 3, 2}, -1, {0, 1, 3, 5}},
      {"maximum before minimum", {5, 9, 1, 5}, 0, {0, 2, 1, 3}},
      // Bin 1 holds the falling pair 1, 2: first, min, max, last.
      {"falling pair gives four points", {2, 1, 0}, 1, {0, 1, 2, 1, 2}},
      {"first is min and max", {5, 5, 5}, 0, {0, 2}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(seqs(DownsampleSeries(withYs(c.ys), c.chartWidth)), c.want) << c.name;
  }
}

TEST(DownsampleSeries, TwentyOnePointsOverTwentyBins) {
  std::vector<double> ys(21, 1.0);
  const auto out = DownsampleSeries(withYs(ys), 10);
  // Bins 0..18 hold one point each; bin 19 holds points 19 and 20.
  std::vector<std::int64_t> want;
  for (int i = 0; i <= 20; ++i) want.push_back(i);
  // Every bin's point is both its lowest and its highest, so all 21 survive in order.
  EXPECT_EQ(seqs(out), want);
}

TEST(DownsampleSeries, OutputIsBoundedAndCopiesInputPoints) {
  std::vector<double> ys;
  for (int i = 0; i < 20000; ++i) ys.push_back((i * 7919) % 1000);
  const auto pts = withYs(ys);
  // At most four points for each of the 80 bins. Each one is an input point unchanged, found in
  // pts by its sequence number.
  const auto out = DownsampleSeries(pts, 40);
  EXPECT_LE(out.size(), 4u * 80u);
  for (const auto& p : out) {
    EXPECT_EQ(p.Y, pts[static_cast<std::size_t>(p.Seq())].Y);
    EXPECT_EQ(p.X, pts[static_cast<std::size_t>(p.Seq())].X);
  }
}

// The arguments are the first, lowest, highest and last indices into pts. In (1, 1, 3, 3) the
// repeats of 1 and 3 are dropped, but in (0, 2, 0, 3) the 0 comes back after 2 and stays.
TEST(AppendEnvelope, LeavesOutOnlyRepeatsOfThePreviousIndex) {
  const auto pts = withYs({0, 1, 2, 3});
  std::vector<Point> out;
  appendEnvelope(out, pts, 0, 0, 0, 0);
  EXPECT_EQ(seqs(out), (std::vector<std::int64_t>{0}));
  out.clear();
  appendEnvelope(out, pts, 0, 2, 0, 3);
  EXPECT_EQ(seqs(out), (std::vector<std::int64_t>{0, 2, 0, 3}));
  out.clear();
  appendEnvelope(out, pts, 1, 1, 3, 3);
  EXPECT_EQ(seqs(out), (std::vector<std::int64_t>{1, 3}));
}

}  // namespace
}  // namespace orvik::monitor
