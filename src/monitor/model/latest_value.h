#pragma once
// A job's newest value of a metric. The model holds two readings of it: the
// series fetched while the job was selected or pinned, which stops where it
// was last fetched, and the job's live record, read on every pass for every
// running job. The newer of the two by sequence number is the job's value.

#include <optional>
#include <string_view>

#include "monitor/model/model.h"

namespace orvik::monitor {

// The live record of a listed job, or nullptr.
const JobLive* liveOf(const Model& m, std::string_view jobID);

// The newest value of the series under key, from the model's series or the
// job's live record (nullptr: none), whichever was written later; nullopt
// when neither has one. The caller keeps the key and the record across the
// metrics of one job, so asking for each costs one lookup and no copy.
std::optional<double> newestValue(const Model& m, const SeriesKey& key, const JobLive* live);

}  // namespace orvik::monitor
