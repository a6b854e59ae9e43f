#pragma once
// The lower pane of the newest warnings ("w"): one row per distinct warning,
// as it began, newest last: the job, the column or data key, and why.

#include <string>

#include "monitor/model/layout.h"
#include "monitor/model/model.h"

namespace orvik::monitor {

std::string renderWarnings(const Model& m, const rect& r);

}  // namespace orvik::monitor
