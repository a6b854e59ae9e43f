#pragma once
// When a job's run has diverged: the newest value of one of its metrics is
// NaN or infinite. A run in that state keeps writing and keeps its status
// "running", so nothing else about it says that its numbers have broken.

#include <string_view>

#include "monitor/model/model.h"

namespace orvik::monitor {

// Whether the newest value of any of the job's metrics (from its series or
// its live record, whichever is newer) is NaN or an infinity. The one place that decides: the jobs
// list's mark and the bell both ask it, whatever fed the series.
bool jobDiverged(const Model& m, std::string_view jobID);

}  // namespace orvik::monitor
