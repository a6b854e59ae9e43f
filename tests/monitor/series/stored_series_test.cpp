// A stored series and its digest stay true together: appending retakes the
// digest of exactly what is kept, and every hand edit drops it.

#include "monitor/series/stored_series.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace orvik::monitor {
namespace {

std::vector<Point> run(std::int64_t from, std::int64_t count) {
  std::vector<Point> out;
  for (std::int64_t s = from; s < from + count; ++s) {
    out.push_back(MakePoint("e" + std::to_string(s), s, static_cast<double>(s), 1.0 / s));
  }
  return out;
}

// The digest a fresh walk would take of the same points.
void expectDigestDescribes(const StoredSeries& s) {
  ASSERT_NE(s.Digest(), nullptr);
  const auto fresh = KeepDigest(s.Points(), 8);
  const SeriesDigest& got = s.Digest()->Digest();
  const SeriesDigest& want = fresh->Digest();
  EXPECT_EQ(got.minX, want.minX);
  EXPECT_EQ(got.maxX, want.maxX);
  EXPECT_EQ(got.minY, want.minY);
  EXPECT_EQ(got.maxY, want.maxY);
  EXPECT_EQ(got.chunks.size(), want.chunks.size());
  EXPECT_EQ(s.Digest()->SegmentStarts(s.Points(), 8), fresh->SegmentStarts(s.Points(), 8));
}

TEST(StoredSeries, AppendKeepsTheNewestCapAndTheirDigest) {
  StoredSeries s;
  s.Append(run(1, 30), 50, 8);
  expectDigestDescribes(s);
  s.Append(run(31, 40), 50, 8);
  ASSERT_EQ(s.size(), 50u);
  EXPECT_EQ(s.front().Seq(), 21);
  EXPECT_EQ(s.back().Seq(), 70);
  EXPECT_EQ(s.Points().capacity(), 50u);
  expectDigestDescribes(s);

  // Nothing new: the same digest object, not walked again.
  const auto before = s.Digest();
  s.Append({}, 50, 8);
  EXPECT_EQ(s.Digest(), before);
  // A copy shares it.
  const StoredSeries copy = s;
  EXPECT_EQ(copy.Digest(), before);
}

TEST(StoredSeries, EveryHandEditDropsTheDigest) {
  const std::vector<std::pair<const char*, std::function<void(StoredSeries&)>>> edits = {
      {"push_back", [](StoredSeries& s) { s.push_back(MakePoint("n", 99, 99, 0)); }},
      {"clear", [](StoredSeries& s) { s.clear(); }},
      {"a point written", [](StoredSeries& s) { s[3].Y = 7; }},
      {"the points taken as a vector",
       [](StoredSeries& s) {
         std::vector<Point>& raw = s;
         raw.pop_back();
       }},
      {"Edit", [](StoredSeries& s) { s.Edit().front().X = -1; }},
      {"replaced by a vector", [](StoredSeries& s) { s = run(1, 5); }},
  };
  for (const auto& [name, edit] : edits) {
    StoredSeries s;
    s.Append(run(1, 10), 50, 8);
    ASSERT_NE(s.Digest(), nullptr) << name;
    edit(s);
    EXPECT_EQ(s.Digest(), nullptr) << name;
    // Appending again takes a digest of what the edit left.
    s.Append(run(100, 2), 50, 8);
    expectDigestDescribes(s);
  }
}

TEST(StoredSeries, ReadingDoesNotDropTheDigest) {
  StoredSeries s;
  s.Append(run(1, 10), 50, 8);
  const StoredSeries& view = s;
  double sum = 0;
  for (const Point& p : s) sum += p.Y;  // iteration is read-only
  const std::vector<Point>& pts = view;
  EXPECT_EQ(pts.size(), 10u);
  EXPECT_EQ(view[0].Seq(), 1);
  EXPECT_GT(sum, 0);
  EXPECT_NE(s.Digest(), nullptr);
}

}  // namespace
}  // namespace orvik::monitor
