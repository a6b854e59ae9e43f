#include "monitor/model/commands.h"

#include <memory>
#include <utility>

#include "config/config.h"
#include "monitor/model/update.h"
#include "monitor/sources/log_tail.h"
#include "monitor/sources/querier.h"

namespace orvik::monitor {

Cmd refreshCmd(const Model& m) {
  const std::int64_t gen = m.gen;
  const auto timeout = m.cfg.QueryTimeout;
  std::shared_ptr<Querier> q = m.q;
  RefreshRequest req{loadTargets(m), lastSeqSnapshot(m), jobsSnapshot(m)};

  return Cmd::Task([gen, timeout, q = std::move(q), req = std::move(req)]() -> Msg {
    refreshMsg out{gen, RefreshResult{}};
    if (q == nullptr) {
      // Nothing can be read without a data-access object; keep what the
      // model has and show it as stale rather than as a state home emptied.
      out.Result.Stale = true;
      return out;
    }
    // The deadline runs from the moment the pass starts, not from when the
    // command was built: a command may wait for a free background task.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    out.Result = q->Refresh(deadline, req);
    return out;
  });
}

Cmd tickCmd(const Model& m) {
  return Cmd::Tick(nextInterval(m),
                   [](std::chrono::system_clock::time_point at) -> Msg { return tickMsg{at}; });
}

Cmd logTailCmd(const Model& m) {
  auto job = m.selectedJob();
  if (!job) return Cmd{};
  std::string jobID = job->JobID;
  std::string stdoutPath = resolvePath(m.cfg, job->StdoutPath);
  std::string stderrPath = resolvePath(m.cfg, job->StderrPath);
  const std::int64_t byteLimit = m.cfg.LogTailBytes;
  const std::int64_t lineLimit = m.cfg.LogTailLines;
  const std::int64_t gen = m.gen;

  return Cmd::Task([gen, jobID = std::move(jobID), stdoutPath = std::move(stdoutPath),
                    stderrPath = std::move(stderrPath), byteLimit, lineLimit]() -> Msg {
    JobLogs logs = ReadJobLogs(stdoutPath, stderrPath, byteLimit, lineLimit);
    logTailMsg out{gen, jobID, std::move(logs.Lines), std::nullopt};
    if (!logs.Err.empty()) out.Err = Error(std::move(logs.Err));
    return out;
  });
}

Cmd quitCmd() {
  return Cmd::Quit();
}

}  // namespace orvik::monitor
