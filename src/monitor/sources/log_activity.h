#pragma once
// When a running job last wrote to its log files: a sign of life beside its
// events, for a job that prints but seldom reports.

#include <vector>

#include "config/config.h"
#include "monitor/records/records.h"

namespace orvik::monitor {

// Sets LogWrittenAt of every running job of the job database (remote
// shadows are left alone) to the later modification time of its stdout and
// stderr files, paths taken against the state home. One stat per file and
// pass, nothing opened or read; a file that is missing or not a regular
// file tells nothing.
void ReadLogWriteTimes(const Config& cfg, std::vector<JobSummary>& jobs);

}  // namespace orvik::monitor
