#include "monitor/series/kept_digest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "monitor/series/downsample.h"

namespace orvik::monitor {
namespace {

// n points with x = i, a stage change half-way and a gap after 3/4.
std::vector<Point> staged(std::size_t n) {
  std::vector<Point> pts;
  const StageRef train("train");
  const StageRef eval("eval");
  for (std::size_t i = 0; i < n; ++i) {
    const double x = static_cast<double>(i) + (i > 3 * n / 4 ? 500.0 : 0.0);
    pts.emplace_back(
        PointStamp::Make(static_cast<std::int64_t>(i), "e", "", i < n / 2 ? train : eval), x,
        std::sin(static_cast<double>(i) * 0.05));
  }
  return pts;
}

TEST(KeepDigest, HoldsWhatTheFrameWouldWalkFor) {
  const std::vector<Point> pts = staged(1000);
  const auto kept = KeepDigest(pts, 8);
  ASSERT_NE(kept, nullptr);
  ASSERT_TRUE(kept->Digested());

  SeriesDigest walked;
  ASSERT_TRUE(DigestSeries(pts, walked));
  EXPECT_EQ(kept->Digest().minX, walked.minX);
  EXPECT_EQ(kept->Digest().maxX, walked.maxX);
  EXPECT_EQ(kept->Digest().minY, walked.minY);
  EXPECT_EQ(kept->Digest().maxY, walked.maxY);
  ASSERT_EQ(kept->Digest().chunks.size(), walked.chunks.size());

  // The cuts for the factor it was kept with, and for any other one, are
  // those of a fresh segmentation; asking must not disturb the kept survey.
  for (const double factor : {8.0, 1000.0, 8.0}) {
    EXPECT_EQ(kept->SegmentStarts(pts, factor), segmentStarts(pts, factor)) << factor;
  }
  EXPECT_EQ(segmentStarts(pts, 8).size(), 3u);  // the stage change and the gap
}

TEST(KeepDigest, EmptyAndRefusedSeries) {
  EXPECT_EQ(KeepDigest({}, 8), nullptr);

  std::vector<Point> pts = staged(100);
  pts[40].X = std::numeric_limits<double>::infinity();
  const auto kept = KeepDigest(pts, 8);
  ASSERT_NE(kept, nullptr);
  EXPECT_FALSE(kept->Digested());
}

}  // namespace
}  // namespace orvik::monitor
