#pragma once
// The bell: while it is on, a job that was running in the previous pass and
// now has failed, was orphaned, has diverged (jobDiverged), has stalled, or
// has completed while pinned, rings the terminal's bell once and asks for a
// desktop notification.

#include <memory>
#include <optional>
#include <string>

#include "monitor/model/job_watch.h"
#include "monitor/model/messages.h"
#include "monitor/model/model.h"
#include "monitor/model/notify_command.h"

namespace orvik::monitor {

// A job's change since the last pass, or nullopt when it is not worth a
// signal. The exit code goes with a job that ended (failed, completed). A
// divergence is signalled once, when it begins; a run that recovers and
// diverges again is signalled again.
std::optional<JobSignal> jobSignal(const WatchedJob& before, const JobSummary& job, bool stalledNow,
                                   bool pinned, bool divergedNow = false);

// The notification text of a signal.
std::string signalText(const JobSignal& s);

// The notification for a job's change since the last pass, or nullopt when
// the change is not worth one: "orvik: <name> failed (exit 3)", already
// safe and within the notification's byte limit, the name shortened to keep
// the change whole.
std::optional<std::string> signalText(const WatchedJob& before, const JobSummary& job,
                                      bool stalledNow, bool pinned);

// Runs the notification command for the signal on a background task; the
// message says whether it could not start.
Cmd runNotifyCommand(std::shared_ptr<SignalCommand> command, JobSignal s);

// Turns the bell on or off. Either way the watch starts afresh: changes made
// while it was off are never signalled.
void toggleBell(Model& m);

// For a pass whose job list was just applied: one Notify (and with a
// notification command, one run of it) per job whose change is worth one (none on the first pass
// the bell sees), and the jobs as they are now remembered for the next pass. The empty command
// while the bell is off, which also costs nothing then.
Cmd watchJobs(Model& m);

}  // namespace orvik::monitor
