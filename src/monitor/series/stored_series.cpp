#include "monitor/series/stored_series.h"

#include <algorithm>
#include <cstddef>

#include "monitor/series/append_capped.h"

namespace orvik::monitor {

void StoredSeries::Append(std::vector<Point>&& more, std::int64_t cap, double gapFactor) {
  if (more.empty()) return;  // unchanged: its digest still holds
  // What the cap pushes out, oldest first: the front of the kept points,
  // then the front of the new ones.
  const auto keep = static_cast<std::size_t>(std::max<std::int64_t>(cap, 0));
  const std::size_t total = points_.size() + more.size();
  if (total > keep) {
    const std::size_t out = total - keep;
    for (std::size_t i = 0; i < out; ++i)
      history_.Add(i < points_.size() ? points_[i] : more[i - points_.size()]);
  }
  appendCapped(points_, std::move(more), cap);
  // One walk here, once per pass for a changed series, instead of one per
  // drawn series in every frame.
  digest_ = KeepDigest(points_, gapFactor);
}

}  // namespace orvik::monitor
