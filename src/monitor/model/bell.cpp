#include "monitor/model/bell.h"

#include <fmt/format.h>

#include <utility>
#include <vector>

#include "monitor/model/stall.h"

namespace orvik::monitor {

namespace {

std::string withExit(std::string what, const JobSummary& job) {
  if (job.ExitCode) what += fmt::format(" (exit {})", *job.ExitCode);
  return what;
}

}  // namespace

std::optional<std::string> signalText(const WatchedJob& before, const JobSummary& job,
                                      bool stalledNow, bool pinned) {
  if (before.status != "running") return std::nullopt;
  std::string what;
  if (job.Status == "failed") {
    what = withExit("failed", job);
  } else if (job.Status == "orphaned") {
    what = "orphaned";
  } else if (job.Status == "completed" && pinned) {
    what = withExit("completed", job);
  } else if (job.Status == "running" && stalledNow && !before.stalled) {
    what = "stalled";
  } else {
    return std::nullopt;
  }
  return "orvik: " + DisplayName(job) + " " + what;
}

void toggleBell(Model& m) {
  m.bell = !m.bell;
  m.watch = JobWatch{};
}

Cmd watchJobs(Model& m) {
  if (!m.bell) return Cmd{};
  const auto now = m.now();
  std::unordered_map<std::string, WatchedJob> seen;
  seen.reserve(m.jobs.size());
  std::vector<Cmd> signals;
  for (const JobSummary& job : m.jobs) {
    WatchedJob w{job.Status, stalledFor(job, now).has_value()};
    if (m.watch.primed) {
      auto before = m.watch.last.find(job.JobID);
      if (before != m.watch.last.end()) {
        if (auto text = signalText(before->second, job, w.stalled, m.pinned.contains(job.JobID))) {
          signals.push_back(Cmd::Notify(std::move(*text)));
        }
      }
    }
    // A job listed twice is remembered (and signalled) once.
    seen.try_emplace(job.JobID, std::move(w));
  }
  m.watch.last = std::move(seen);
  m.watch.primed = true;
  return Cmd::Batch(std::move(signals));
}

}  // namespace orvik::monitor
