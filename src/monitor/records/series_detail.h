#pragma once
// A stretch of a series read again at full resolution: where a chart's
// window lies over the thinned past of a series, the model asks for the
// events behind the buckets it shows and draws their points instead.

#include <cstdint>
#include <vector>

#include "monitor/records/records.h"

namespace orvik::monitor {

// The points of Key with MinX <= x <= MaxX among the job's events with
// FirstSeq <= seq <= LastSeq, at most RowLimit events read.
struct DetailRequest {
  SeriesKey Key;
  std::int64_t FirstSeq = 0;
  std::int64_t LastSeq = 0;
  double MinX = 0;
  double MaxX = 0;
  std::int64_t RowLimit = 0;
  friend bool operator==(const DetailRequest&, const DetailRequest&) = default;
};

struct SeriesDetail {
  DetailRequest Req;
  std::vector<Point> Points;
  // Every event of the range was read: the points stand for the buckets.
  bool Complete = false;
  // The source cannot read a range again (no database, or the read failed
  // or ran out of time).
  bool Unavailable = false;
};

}  // namespace orvik::monitor
