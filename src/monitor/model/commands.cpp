#include "monitor/model/commands.h"

#include <memory>
#include <utility>

#include "config/config.h"
#include "monitor/model/update.h"
#include "monitor/records/data_access.h"

namespace orvik::monitor {

Cmd refreshCmd(const Model& m) {
  const std::int64_t gen = m.gen;
  const auto timeout = m.cfg.QueryTimeout;
  std::shared_ptr<DataAccess> data = m.data;
  RefreshRequest req{loadTargets(m), lastSeqSnapshot(m), jobsSnapshot(m)};

  return Cmd::Task([gen, timeout, data = std::move(data), req = std::move(req)]() -> Msg {
    refreshMsg out{gen, RefreshResult{}};
    if (data == nullptr) {
      // Nothing can be read without a data-access object; keep what the
      // model has and show it as stale rather than as a state home emptied.
      out.Result.Stale = true;
      return out;
    }
    // The deadline runs from the moment the pass starts, not from when the
    // command was built: a command may wait for a free background task.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    out.Result = data->Refresh(deadline, req);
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
  std::shared_ptr<DataAccess> data = m.data;

  return Cmd::Task([gen, data = std::move(data), jobID = std::move(jobID),
                    stdoutPath = std::move(stdoutPath), stderrPath = std::move(stderrPath),
                    byteLimit, lineLimit]() -> Msg {
    // Without a data-access object there is nothing to read: the pane shows
    // no lines.
    if (data == nullptr) return logTailMsg{gen, jobID, {}, std::nullopt};
    JobLogs logs = data->ReadLogs(stdoutPath, stderrPath, byteLimit, lineLimit);
    logTailMsg out{gen, jobID, std::move(logs.Lines), std::nullopt};
    if (!logs.Err.empty()) out.Err = Error(std::move(logs.Err));
    return out;
  });
}

Cmd logFollowCmd(const Model& m) {
  auto job = m.selectedJob();
  if (!job) return Cmd{};
  // The cursors belong to the job being followed; another job starts anew.
  const bool same = m.follow.job == job->JobID;
  logFollowMsg out{
      m.gen, job->JobID, same ? m.follow.out : LogCursor{}, same ? m.follow.err : LogCursor{}, {}};
  std::string stdoutPath = resolvePath(m.cfg, job->StdoutPath);
  std::string stderrPath = resolvePath(m.cfg, job->StderrPath);
  const std::int64_t byteLimit = m.cfg.LogTailBytes;
  const std::int64_t lineLimit = m.cfg.LogTailLines;
  std::shared_ptr<DataAccess> data = m.data;

  return Cmd::Task([out = std::move(out), data = std::move(data),
                    stdoutPath = std::move(stdoutPath), stderrPath = std::move(stderrPath),
                    byteLimit, lineLimit]() mutable -> Msg {
    if (data != nullptr) {
      out.Logs =
          data->FollowLogs(stdoutPath, stderrPath, out.FromOut, out.FromErr, byteLimit, lineLimit);
    }
    return out;
  });
}

Cmd quitCmd() {
  return Cmd::Quit();
}

}  // namespace orvik::monitor
