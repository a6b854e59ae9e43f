#pragma once
// Detail on zoom: where a chart's stored window lies over the thinned past
// of a series, the events behind the buckets it shows are read again from the
// job database, bounded in rows and under the pass deadline, and drawn in
// their place. A read whose window moved on before it came back is dropped;
// zooming out drops what was read.

#include <cstdint>

#include "monitor/model/messages.h"
#include "monitor/model/model.h"
#include "monitor/records/series_detail.h"

namespace orvik::monitor {

// The most events one read takes; a window over more thinned points than
// this is drawn from the buckets, which a chart's width cannot out-resolve.
inline constexpr std::int64_t DetailRowLimit = 100000;

// The reads the stored windows want and the model neither holds nor awaits.
std::vector<DetailRequest> wantedDetail(const Model& m);

// Drops what no window shows any more and starts the reads wanted; an empty
// command when there are none. In fallback mode nothing is read: there is
// no database to read again.
Cmd detailCmd(Model& m);

// Keeps a read while its chart still shows the window it was asked for.
void applyDetail(Model& m, detailMsg msg);

// The points read for the series and exactly this window; null when none
// were, or the read could not stand for every bucket.
const SeriesDetail* heldDetail(const Model& m, const SeriesKey& key, double minX, double maxX);

}  // namespace orvik::monitor
