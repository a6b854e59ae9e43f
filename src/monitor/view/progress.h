#pragma once
// A job's reported progress, as the header, jobs and metrics panels read it.

#include <string_view>

#include "monitor/model/model.h"

namespace orvik::monitor {

// The series every job's progress percentage is kept under.
inline constexpr const char* progressMetric = "progress.percent";

// The Y of the last point of the job's "progress.percent" series, or -1 when
// it has none; any value >= 0 means the job reports progress.
double jobProgressPercent(const Model& m, std::string_view jobID);

}  // namespace orvik::monitor
