#pragma once
// What the model holds of series read again at full resolution for a zoomed
// chart (zoom_detail.h).

#include <memory>
#include <unordered_map>
#include <vector>

#include "monitor/records/records.h"
#include "monitor/records/series_detail.h"

namespace orvik::monitor {

struct ZoomDetail {
  // The stretch read for each series, for the window it was asked for.
  std::unordered_map<SeriesKey, std::shared_ptr<const SeriesDetail>, SeriesKeyHash> held;
  // Reads in flight, so that none is asked twice.
  std::vector<DetailRequest> asked;
};

}  // namespace orvik::monitor
