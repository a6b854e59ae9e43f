#pragma once
// The digest of a stored series, taken when the series changes and kept
// beside it in the model, so that drawing a frame reads the digest instead of
// walking the stored points again.
//
// A kept digest names the series it was taken of by its length and its first
// and last points; a series that no longer matches that must not be drawn
// through it.

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "monitor/records/records.h"
#include "monitor/series/downsample.h"

namespace orvik::monitor {

class KeptDigest {
 public:
  // Whether this digest was taken of exactly these points: the same length,
  // and first and last points with the same stamp, stage and x and y bits.
  // The kept first and last points hold their stamps, so a stamp's address
  // cannot be reused by another point while the digest lives.
  bool Matches(const std::vector<Point>& points) const;

  // False when DigestSeries refused the series (some x not finite, a NaN y
  // opening a chunk): such a series is drawn point by point.
  bool Digested() const { return digested_; }
  const SeriesDigest& Digest() const { return digest_; }

  // Where the series splits into segments for gapFactor; computed at once
  // for the factor the digest was kept with, otherwise from the survey.
  std::vector<std::size_t> SegmentStarts(const std::vector<Point>& points, double gapFactor) const;

 private:
  friend std::shared_ptr<const KeptDigest> KeepDigest(const std::vector<Point>& points,
                                                      double gapFactor);

  std::size_t size_ = 0;
  Point first_;
  Point last_;
  bool digested_ = false;
  SeriesDigest digest_;
  double gapFactor_ = 0;
  std::vector<std::size_t> starts_;
};

// One walk over a non-empty series: its digest and its segment starts for
// gapFactor. Null for an empty series.
std::shared_ptr<const KeptDigest> KeepDigest(const std::vector<Point>& points, double gapFactor);

// The kept digests of a model's series, by the same keys as its points.
// Shared and immutable, so copying the model copies only the pointers.
using DigestMap = std::unordered_map<SeriesKey, std::shared_ptr<const KeptDigest>, SeriesKeyHash>;

// The kept digest of points under key when there is one and it matches
// them; null otherwise.
std::shared_ptr<const KeptDigest> keptDigestFor(const DigestMap& digests, const SeriesKey& key,
                                                const std::vector<Point>& points);

}  // namespace orvik::monitor
