#include "monitor/series/series_transform_cache.h"

#include <utility>

namespace orvik::monitor {

bool SeriesTransformCache::Source::operator==(const Source& o) const {
  if (digest != nullptr || o.digest != nullptr) return digest == o.digest;
  // Compared bitwise in effect: a NaN end never matches, and then the
  // series is transformed again.
  return data == o.data && size == o.size && firstX == o.firstX && lastX == o.lastX &&
         firstY == o.firstY && lastY == o.lastY;
}

std::shared_ptr<const TransformedSeries> SeriesTransformCache::Get(const SeriesKey& key,
                                                                   const StoredSeries& source,
                                                                   const SeriesMode& mode,
                                                                   double gapFactor) {
  Source src;
  src.digest = source.Digest();
  if (src.digest == nullptr && !source.empty()) {
    src.data = source.Points().data();
    src.size = source.size();
    src.firstX = source.front().X;
    src.lastX = source.back().X;
    src.firstY = source.front().Y;
    src.lastY = source.back().Y;
  }
  const std::lock_guard lock(mu_);
  auto it = entries_.find(key);
  if (it != entries_.end() && it->second.source == src && it->second.mode == mode &&
      it->second.gapFactor == gapFactor) {
    return it->second.series;
  }
  auto built =
      std::make_shared<const TransformedSeries>(TransformSeries(source.Points(), mode, gapFactor));
  ++builds_;
  entries_[key] = Entry{std::move(src), mode, gapFactor, built};
  return built;
}

std::size_t SeriesTransformCache::Builds() const {
  const std::lock_guard lock(mu_);
  return builds_;
}

}  // namespace orvik::monitor
