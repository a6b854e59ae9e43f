#include "monitor/series/stored_series.h"

#include "monitor/series/append_capped.h"

namespace orvik::monitor {

void StoredSeries::Append(std::vector<Point>&& more, std::int64_t cap, double gapFactor) {
  if (more.empty()) return;  // unchanged: its digest still holds
  appendCapped(points_, std::move(more), cap);
  // One walk here, once per pass for a changed series, instead of one per
  // drawn series in every frame.
  digest_ = KeepDigest(points_, gapFactor);
}

}  // namespace orvik::monitor
