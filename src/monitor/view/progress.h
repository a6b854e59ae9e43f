#pragma once
// A job's reported progress, as the header, jobs and metrics panels read it.

#include <string>
#include <string_view>

#include "monitor/model/model.h"

namespace orvik::monitor {

// The series every job's progress percentage is kept under.
inline constexpr const char* progressMetric = "progress.percent";

// The job's newest progress percentage: the Y of the last point of its
// "progress.percent" series, or its live record's when that was written
// later; -1 when it has neither. Any value >= 0 means the job reports
// progress.
double jobProgressPercent(const Model& m, std::string_view jobID);

}  // namespace orvik::monitor
