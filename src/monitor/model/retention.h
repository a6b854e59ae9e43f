#pragma once
// How long the model keeps the data of jobs that left the job list. A service
// that starts jobs all the time moves the selection to each new one, so the
// monitor fetches for every job it ever lists; without a bound its series and
// events would grow for as long as it runs. Jobs in the list (the pinned ones
// among them) keep everything. Of the jobs that left it, only the MaxOverlays
// most recently charted keep theirs; the others are dropped whole, their
// high-water marks with them, so one that comes back is read again from its
// first event like a job never seen.

#include "monitor/model/model.h"
#include "monitor/records/records.h"

namespace orvik::monitor {

// Stamps as charted now the jobs the pass fetched for: the model's current
// targets and every job with new events in res.
void markCharted(Model& m, const RefreshResult& res);

// Drops, whole, the series (with their digests), events, high-water mark and stamp of
// every job that is not in the job list, except the MaxOverlays most recently
// charted of them. Rebuilds the metric list when series went.
void dropDepartedJobs(Model& m);

}  // namespace orvik::monitor
