#pragma once
// The thinned past of a stored series. A run that lasts days writes far more
// points than a series keeps at full resolution; the ones that fall off the
// front are folded into buckets that keep each bucket's first, last, least
// and greatest value, so the whole curve and every extreme of it survive in
// a bounded space. Buckets widen by doubling as the run grows: when there are
// too many, neighbours merge pairwise.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "monitor/records/records.h"

namespace orvik::monitor {

// A run of consecutive thinned points. The extremes are over the points with
// a finite value, each at its first occurrence; a bucket of only non-finite
// values has none (finite() is false).
struct HistoryBucket {
  double firstX = 0, firstY = 0;
  double lastX = 0, lastY = 0;
  double minX = 0, minY = 0;
  double maxX = 0, maxY = 0;
  // The largest x step between two consecutive points of the bucket.
  double widestStep = 0;
  std::int64_t firstSeq = 0, lastSeq = 0;
  std::int64_t count = 0;
  std::int32_t nonFinite = 0;
  // The line breaks between the previous bucket and this one: the stage
  // changed or x went back.
  bool breakBefore = false;
  // The bucket holds such a break inside: only when breaks were so many that
  // the bound forced merging across them.
  bool mixed = false;
  // The stage of its last point, to tell a change at the next one.
  StageRef stage;

  bool finite() const { return count > nonFinite; }
  // The x range it covers, whichever way x ran inside it.
  double loX() const { return firstX < lastX ? firstX : lastX; }
  double hiX() const { return firstX < lastX ? lastX : firstX; }
};

class SeriesHistory {
 public:
  // Buckets kept at most; with a bucket at about a hundred bytes a series'
  // history stays under 64 KiB.
  static constexpr std::size_t MaxBuckets = 512;

  // Folds in the next point, oldest first. A point whose x is not finite
  // lies on no chart: it is only counted.
  void Add(const Point& p);

  const std::vector<HistoryBucket>& Buckets() const { return buckets_; }
  bool empty() const { return buckets_.empty(); }
  // The points folded in so far.
  std::int64_t Count() const { return count_; }
  // The least and greatest x of the thinned points; nullopt when empty.
  std::optional<std::pair<double, double>> XSpan() const;
  // The most points a bucket holds now: 1, 2, 4, ...
  std::int64_t Width() const { return width_; }
  // The bytes this history holds on the heap, stage labels aside.
  std::size_t Bytes() const { return buckets_.capacity() * sizeof(HistoryBucket); }

 private:
  void compact();

  std::vector<HistoryBucket> buckets_;
  std::int64_t width_ = 1;
  std::int64_t count_ = 0;
};

// Adds b, which follows a, into a. b's break before it becomes a's mixed.
void mergeBucket(HistoryBucket& a, const HistoryBucket& b);

}  // namespace orvik::monitor
