/*
 * Memoizes TransformSeries per (job, metric) key. Get returns the kept result while the source's
 * digest pointer, the mode and the gap factor all match the entry; otherwise it builds, stores and
 * counts a new one. Every member takes mu_, so frames may share one cache.
 */
#include "monitor/series/series_transform_cache.h"

#include <utility>

namespace orvik::monitor {

std::shared_ptr<const TransformedSeries> SeriesTransformCache::Get(const SeriesKey& key,
                                                                   const StoredSeries& source,
                                                                   const SeriesMode& mode,
                                                                   double gapFactor) {
  const std::shared_ptr<const KeptDigest>& digest = source.Digest();
  // Without a digest, an edited series cannot be told from an unchanged one, so it is built every
  // time and no entry is kept.
  if (digest == nullptr) {
    const std::lock_guard lock(mu_);
    ++builds_;
    return std::make_shared<const TransformedSeries>(
        TransformSeries(source.Points(), mode, gapFactor));
  }
  const std::lock_guard lock(mu_);
  auto it = entries_.find(key);
  if (it != entries_.end() && it->second.source == digest && it->second.mode == mode &&
      it->second.gapFactor == gapFactor) {
    return it->second.series;
  }
  auto built =
      std::make_shared<const TransformedSeries>(TransformSeries(source.Points(), mode, gapFactor));
  ++builds_;
  // This replaces any older entry for the key, so each key holds one mode's transform at a time.
  entries_[key] = Entry{digest, mode, gapFactor, built};
  return built;
}

void SeriesTransformCache::Retain(const std::function<bool(const SeriesKey&)>& keep) {
  const std::lock_guard lock(mu_);
  std::erase_if(entries_, [&](const auto& entry) { return !keep(entry.first); });
}

std::size_t SeriesTransformCache::Builds() const {
  const std::lock_guard lock(mu_);
  return builds_;
}

}  // namespace orvik::monitor
