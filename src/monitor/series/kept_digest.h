#pragma once
// The digest of a stored series, taken when the series changes and kept
// with it (stored_series.h), so that drawing a frame reads the digest instead
// of walking the stored points again.

#include <cstddef>
#include <memory>
#include <vector>

#include "monitor/records/records.h"
#include "monitor/series/downsample.h"

namespace orvik::monitor {

class KeptDigest {
 public:
  // False when DigestSeries refused the series (some x or y not finite):
  // such a series is drawn point by point.
  bool Digested() const { return digested_; }
  const SeriesDigest& Digest() const { return digest_; }

  // Where the series splits into segments for gapFactor; computed at once
  // for the factor the digest was kept with, otherwise from the survey.
  std::vector<std::size_t> SegmentStarts(const std::vector<Point>& points, double gapFactor) const;

 private:
  friend std::shared_ptr<const KeptDigest> KeepDigest(const std::vector<Point>& points,
                                                      double gapFactor);

  bool digested_ = false;
  SeriesDigest digest_;
  double gapFactor_ = 0;
  std::vector<std::size_t> starts_;
};

// One walk over a non-empty series: its digest and its segment starts for
// gapFactor. Null for an empty series.
std::shared_ptr<const KeptDigest> KeepDigest(const std::vector<Point>& points, double gapFactor);

}  // namespace orvik::monitor
