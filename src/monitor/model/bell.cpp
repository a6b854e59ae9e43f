#include "monitor/model/bell.h"

#include <fmt/format.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "monitor/model/divergence.h"
#include "monitor/model/stall.h"
#include "tui/notification.h"

namespace orvik::monitor {

std::optional<JobSignal> jobSignal(const WatchedJob& before, const JobSummary& job, bool stalledNow,
                                   bool pinned, bool divergedNow) {
  if (before.status != "running") return std::nullopt;
  std::string change;
  if (job.Status == "failed" || job.Status == "orphaned") {
    change = job.Status;
  } else if (job.Status == "completed" && pinned) {
    change = "completed";
  } else if (job.Status == "running" && divergedNow && !before.diverged) {
    // Before a stall: a diverged run that also went quiet is broken, not
    // merely slow.
    change = "diverged";
  } else if (job.Status == "running" && stalledNow && !before.stalled) {
    change = "stalled";
  } else {
    return std::nullopt;
  }
  // An orphaned, diverged or stalled job has not ended: whatever code it has
  // is not its exit.
  const bool ended = change == "failed" || change == "completed";
  // The name goes to a program that may put it on a screen: made safe as
  // the jobs panel draws it. The id stays as stored, for looking the job up.
  return JobSignal{change, job.JobID, SafeText(DisplayName(job)),
                   ended && job.ExitCode ? std::to_string(*job.ExitCode) : ""};
}

std::string signalText(const JobSignal& s) {
  std::string what = s.change;
  if (!s.exitCode.empty()) what += fmt::format(" (exit {})", s.exitCode);
  // A long name gives way to the change, which is what the notice is for.
  return tui::NotificationText("orvik: " + s.name, " " + what);
}

std::optional<std::string> signalText(const WatchedJob& before, const JobSummary& job,
                                      bool stalledNow, bool pinned) {
  const std::optional<JobSignal> s = jobSignal(before, job, stalledNow, pinned);
  if (!s) return std::nullopt;
  return signalText(*s);
}

Cmd runNotifyCommand(std::shared_ptr<SignalCommand> command, JobSignal s) {
  return Cmd::Task([command = std::move(command), s = std::move(s)]() -> Msg {
    return notifyCommandMsg{command->Run(s)};
  });
}

void toggleBell(Model& m) {
  m.bell.on = !m.bell.on;
  m.bell.watch = JobWatch{};
}

Cmd watchJobs(Model& m) {
  if (!m.bell.on) return Cmd{};
  const auto now = m.now();
  std::unordered_map<std::string, WatchedJob> seen;
  seen.reserve(m.jobs.size());
  std::vector<Cmd> signals;
  for (const JobSummary& job : m.jobs) {
    WatchedJob w{job.Status, stalledFor(job, now).has_value(), jobDiverged(m, job.JobID)};
    if (m.bell.watch.primed) {
      auto before = m.bell.watch.last.find(job.JobID);
      if (before != m.bell.watch.last.end()) {
        if (auto s = jobSignal(before->second, job, w.stalled, m.pinned.contains(job.JobID),
                               w.diverged)) {
          signals.push_back(Cmd::Notify(signalText(*s)));
          if (m.bell.notifyCommand)
            signals.push_back(runNotifyCommand(m.bell.notifyCommand, std::move(*s)));
        }
      }
    }
    // A job listed twice is remembered (and signalled) once.
    seen.try_emplace(job.JobID, std::move(w));
  }
  m.bell.watch.last = std::move(seen);
  m.bell.watch.primed = true;
  return Cmd::Batch(std::move(signals));
}

}  // namespace orvik::monitor
