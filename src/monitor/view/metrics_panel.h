#pragma once
// The metrics panel: the selected job in detail (name, progress, events and
// exit code, notes, an overview of its run record, tags, the latest value of
// each of its metrics) and a short list of the pinned jobs.

#include <string>
#include <string_view>
#include <vector>

#include "monitor/model/layout.h"
#include "monitor/model/model.h"

namespace orvik::monitor {

// The boxed panel titled "Metrics", r.h lines of r.w columns.
std::string renderMetrics(const Model& m, const rect& r);

// Up to three rows from a job's run record, each only when present: who and
// where ("author@host" or the host), git (branch, short commit, repository
// name) and resources ("8 cpu · <gpu name>"). Text that is not a JSON object
// gives no rows.
std::vector<std::string> parseRunOverview(std::string_view runJSON);

// The last path element of a repository address, without ".git".
std::string shortRepo(std::string_view repo);

}  // namespace orvik::monitor
