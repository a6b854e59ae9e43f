/*
 * Folds points, oldest first, into buckets that keep their ends, extremes and widest step. Add
 * merges a point into the last bucket while that bucket holds fewer than width_ points and no
 * break separates them; otherwise it opens a new bucket. Past MaxBuckets, compact doubles width_
 * and merges neighbours until at most MaxBuckets / 2 + 1 buckets remain.
 */
#include "monitor/series/series_history.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvik::monitor {

namespace {

HistoryBucket bucketOf(const Point& p) {
  HistoryBucket b;
  b.firstX = b.lastX = b.minX = b.maxX = p.X;
  b.firstY = b.lastY = b.minY = b.maxY = p.Y;
  b.firstSeq = b.lastSeq = p.Seq();
  b.count = 1;
  b.nonFinite = std::isfinite(p.Y) ? 0 : 1;
  if (p.Stamp()) b.stage = p.Stamp()->Stage();
  return b;
}

bool sameStage(const StageRef& a, const StageRef& b) {
  return a.get() == b.get() || a.text() == b.text();
}

}  // namespace

void mergeBucket(HistoryBucket& a, const HistoryBucket& b) {
  // The gap from a's last x to b's first x is a step between consecutive points too, so it counts
  // toward the widest step.
  a.widestStep = std::max({a.widestStep, b.widestStep, b.firstX - a.lastX});
  if (b.finite()) {
    // Strict comparisons keep a's extreme on a tie, which is the first occurrence; a bucket with
    // no finite value takes b's extremes outright.
    if (!a.finite() || b.minY < a.minY) {
      a.minY = b.minY;
      a.minX = b.minX;
    }
    if (!a.finite() || b.maxY > a.maxY) {
      a.maxY = b.maxY;
      a.maxX = b.maxX;
    }
  }
  a.lastX = b.lastX;
  a.lastY = b.lastY;
  a.lastSeq = b.lastSeq;
  a.count += b.count;
  a.nonFinite += b.nonFinite;
  a.mixed = a.mixed || b.mixed || b.breakBefore;
  a.stage = b.stage;
}

void SeriesHistory::Add(const Point& p) {
  ++count_;
  if (!std::isfinite(p.X)) return;
  HistoryBucket next = bucketOf(p);
  if (!buckets_.empty()) {
    HistoryBucket& last = buckets_.back();
    // A point after a break never merges into the bucket before it.
    next.breakBefore = p.X < last.lastX || !sameStage(last.stage, next.stage);
    if (!next.breakBefore && last.count < width_) {
      mergeBucket(last, next);
      return;
    }
  }
  // Reserving MaxBuckets + 1 once lets the push that triggers compact go through without
  // reallocating.
  if (buckets_.capacity() == 0) buckets_.reserve(MaxBuckets + 1);
  buckets_.push_back(std::move(next));
  if (buckets_.size() > MaxBuckets) compact();
}

std::optional<std::pair<double, double>> SeriesHistory::XSpan() const {
  if (buckets_.empty()) return std::nullopt;
  std::pair<double, double> out{buckets_.front().loX(), buckets_.front().hiX()};
  for (const HistoryBucket& b : buckets_) {
    out.first = std::min(out.first, b.loX());
    out.second = std::max(out.second, b.hiX());
  }
  return out;
}

void SeriesHistory::compact() {
  // Merging within a line first keeps its breaks; only when breaks are so
  // dense that this cannot halve the buckets do merges cross them.
  for (bool acrossBreaks : {false, true}) {
    while (buckets_.size() > MaxBuckets / 2 + 1) {
      width_ *= 2;
      std::size_t out = 0;
      // Example: 513 buckets of one point each, at width 2, merge pairwise into 257, which ends
      // the loop.
      for (std::size_t i = 1; i < buckets_.size(); ++i) {
        HistoryBucket& into = buckets_[out];
        const HistoryBucket& b = buckets_[i];
        if ((acrossBreaks || !b.breakBefore) && into.count + b.count <= width_) {
          mergeBucket(into, b);
        } else {
          buckets_[++out] = std::move(buckets_[i]);
        }
      }
      const std::size_t before = buckets_.size();
      buckets_.resize(out + 1);
      // A round that removed less than a quarter of the buckets means breaks block most merges, so
      // the pass that crosses them takes over.
      if (!acrossBreaks && buckets_.size() * 4 > before * 3) break;
    }
  }
}

}  // namespace orvik::monitor
