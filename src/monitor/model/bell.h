#pragma once
// The bell: while it is on, a job that was running in the previous pass and
// now has failed, was orphaned, has stalled, or has completed while pinned,
// rings the terminal's bell once and asks for a desktop notification.

#include <optional>
#include <string>

#include "monitor/model/job_watch.h"
#include "monitor/model/messages.h"
#include "monitor/model/model.h"

namespace orvik::monitor {

// The notification for a job's change since the last pass, or nullopt when
// the change is not worth one: "orvik: <name> failed (exit 3)". The name is
// the job's display name as stored; the runtime makes the whole text safe.
std::optional<std::string> signalText(const WatchedJob& before, const JobSummary& job,
                                      bool stalledNow, bool pinned);

// Turns the bell on or off. Either way the watch starts afresh: changes made
// while it was off are never signalled.
void toggleBell(Model& m);

// For a pass whose job list was just applied: one Notify per job whose change
// is worth one (none on the first pass the bell sees), and the jobs as they
// are now remembered for the next pass. The empty command while the bell is
// off, which also costs nothing then.
Cmd watchJobs(Model& m);

}  // namespace orvik::monitor
