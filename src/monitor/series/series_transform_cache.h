#pragma once
// The transformed series of the last frames, so that a frame with smoothing,
// a log axis or a time axis does not build them again.
//
// An entry per (job, metric) holds the transform of one stored series under
// one mode. It is found again by the identity of the series' digest: the
// stored series takes a new digest exactly when its points change
// (stored_series.h), and the entry holds that digest, so its address cannot
// be reused while the entry lives. A series assembled by hand has no digest
// and nothing to tell its edits by; it is transformed on every call.
//
// The model holds one cache behind a shared pointer, so copies of the model
// share it; a frame asks it under its lock and keeps what it got alive by its
// own reference, whatever later frames replace.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "monitor/records/records.h"
#include "monitor/series/series_transform.h"
#include "monitor/series/stored_series.h"

namespace orvik::monitor {

class SeriesTransformCache {
 public:
  // TransformSeries of source under mode, built only when the source or the
  // mode changed since the last call for key.
  std::shared_ptr<const TransformedSeries> Get(const SeriesKey& key, const StoredSeries& source,
                                               const SeriesMode& mode, double gapFactor);

  // How many series were transformed since the cache was made.
  std::size_t Builds() const;

  // Drops the entries of the series keep says no to, so the cache holds no
  // more than the series the model still has.
  void Retain(const std::function<bool(const SeriesKey&)>& keep);

 private:
  struct Entry {
    std::shared_ptr<const KeptDigest> source;
    SeriesMode mode;
    double gapFactor = 0;
    std::shared_ptr<const TransformedSeries> series;
  };

  mutable std::mutex mu_;
  std::unordered_map<SeriesKey, Entry, SeriesKeyHash> entries_;
  std::size_t builds_ = 0;
};

}  // namespace orvik::monitor
