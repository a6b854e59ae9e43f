#pragma once
// A job's newest value of a metric. The model holds two readings of it: the
// series fetched while the job was selected or pinned, which stops where it
// was last fetched, and the job's live record, read on every pass for every
// running job. The newer of the two by sequence number is the job's value.

#include <optional>
#include <string>
#include <string_view>

#include "monitor/model/model.h"

namespace orvik::monitor {

// The live record of a listed job, or nullptr.
const JobLive* liveOf(const Model& m, std::string_view jobID);

// The newest value of the job's metric, from its series or its live record,
// whichever was written later; nullopt when neither has one.
std::optional<double> latestValue(const Model& m, std::string_view jobID,
                                  const std::string& metric);

}  // namespace orvik::monitor
