#pragma once
// A stored metric series: its points and their digest, kept true together.
// The model's series change only through Append, which takes the digest of
// what it leaves, and through the editing calls, which drop it; so a digest
// a series holds always describes exactly its points, and the chart panel
// reads it without checking.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "monitor/records/records.h"
#include "monitor/series/kept_digest.h"
#include "monitor/series/series_history.h"

namespace orvik::monitor {

class StoredSeries {
 public:
  StoredSeries() = default;
  // A series assembled by hand carries no digest; one is taken where it is
  // drawn.
  StoredSeries(std::vector<Point> points)  // NOLINT: implicit, a series is its points
      : points_(std::move(points)) {}
  StoredSeries(std::initializer_list<Point> points) : points_(points) {}

  const std::vector<Point>& Points() const { return points_; }
  operator const std::vector<Point>&() const { return points_; }  // NOLINT: a read-only view
  std::size_t size() const { return points_.size(); }
  bool empty() const { return points_.empty(); }
  const Point& front() const { return points_.front(); }
  const Point& back() const { return points_.back(); }
  const Point& operator[](std::size_t i) const { return points_[i]; }
  std::vector<Point>::const_iterator begin() const { return points_.begin(); }
  std::vector<Point>::const_iterator end() const { return points_.end(); }

  // The digest of exactly these points, or null when none was kept (an empty
  // series, or one edited by hand).
  const std::shared_ptr<const KeptDigest>& Digest() const { return digest_; }

  // Appends more points (oldest first) and keeps the newest cap of them,
  // folding the older ones into the history; the digest is taken again, by
  // one walk, for gapFactor. A series that would
  // pass the cap is rebuilt at exactly the cap, so a full series carries no
  // spare capacity however often it is appended to.
  void Append(std::vector<Point>&& more, std::int64_t cap, double gapFactor);

  // Editing by hand, for series assembled outside a refresh: each call drops
  // the digest.
  std::vector<Point>& Edit() {
    digest_.reset();
    return points_;
  }
  operator std::vector<Point>&() { return Edit(); }  // NOLINT: drops the digest
  Point& operator[](std::size_t i) { return Edit()[i]; }
  void push_back(Point p) { Edit().push_back(std::move(p)); }
  void clear() {
    Edit().clear();
    history_ = SeriesHistory{};
  }

  // The thinned points older than Points(), oldest first; empty while the
  // series never passed its cap.
  const SeriesHistory& History() const { return history_; }
  // Every point the series was given: the thinned ones and the kept ones.
  std::int64_t TotalCount() const {
    return history_.Count() + static_cast<std::int64_t>(points_.size());
  }

 private:
  std::vector<Point> points_;
  std::shared_ptr<const KeptDigest> digest_;
  SeriesHistory history_;
};

// The model's series, by (job, metric).
using StoredSeriesMap = std::unordered_map<SeriesKey, StoredSeries, SeriesKeyHash>;

}  // namespace orvik::monitor
