#pragma once
// A state home on another machine, read through the serving mode of the
// same program there (wire.h) over a child process: ssh in a run, any argv
// in tests. What it answered is kept, so a home whose link dropped still
// lists its jobs, marked stale, until the link is back; it is started again
// after a pause that doubles from a second up to a minute.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "config/config.h"
#include "monitor/records/data_access.h"
#include "monitor/sources/child_link.h"
#include "monitor/sources/wire.h"

namespace orvik::monitor {

struct RemoteHomeOptions {
  // The host, as messages name it.
  std::string Host;
  // What starts the serving side.
  std::vector<std::string> Argv;
  // Limits of the series built from its events, and the log reads' time.
  Config Limits;
  std::chrono::steady_clock::duration MinBackoff = std::chrono::seconds(1);
  std::chrono::steady_clock::duration MaxBackoff = std::chrono::seconds(60);
  std::function<std::chrono::steady_clock::time_point()> Now = std::chrono::steady_clock::now;
};

class RemoteHome final : public DataAccess {
 public:
  explicit RemoteHome(RemoteHomeOptions opts);
  ~RemoteHome() override;
  RemoteHome(const RemoteHome&) = delete;
  RemoteHome& operator=(const RemoteHome&) = delete;

  // Sends the pass's request and waits for its reply until the deadline;
  // without one in time, the jobs last answered, marked stale.
  RefreshResult Refresh(Deadline deadline, const RefreshRequest& req) override;
  JobLogs ReadLogs(const std::string& stdoutPath, const std::string& stderrPath,
                   std::int64_t byteLimit, std::int64_t lineLimit) override;
  FollowedLogs FollowLogs(const std::string& stdoutPath, const std::string& stderrPath,
                          const LogCursor& out, const LogCursor& err, std::int64_t byteLimit,
                          std::int64_t lineLimit) override;

  // Why the home is not live, naming the host; empty while it answers.
  std::string Problem() const;
  // Ends the link for good.
  void Close();

 private:
  // Starts the link when none is up and its pause is over; false when there
  // is none to send on.
  bool connect(std::unique_lock<std::mutex>& lock);
  std::optional<wire::Reply> call(wire::Request req, Deadline deadline);
  void onLine(std::uint64_t gen, std::string_view line);
  void onEnd(std::uint64_t gen, int status, const std::string& err);
  // Drops the link of generation gen with a reason; under the lock.
  void fail(std::uint64_t gen, std::string reason);
  void applyJobs(const wire::RefreshReply& r);
  RefreshResult kept() const;
  // Problem(), or that the host gave no answer in time.
  std::string whyNoAnswer() const;
  void reap();

  const RemoteHomeOptions opts_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::unique_ptr<ChildLink> link_;
  std::vector<std::unique_ptr<ChildLink>> ended_;
  std::uint64_t gen_ = 0;
  bool greeted_ = false;
  bool closed_ = false;
  std::string problem_;
  bool late_ = false;
  std::chrono::steady_clock::time_point retryAt_{};
  std::chrono::steady_clock::duration backoff_;
  std::int64_t nextID_ = 1;
  std::set<std::int64_t> waiting_;
  std::map<std::int64_t, wire::Reply> replies_;
  // The job list as the replies so far left it.
  bool haveJobs_ = false;
  std::unordered_map<std::string, JobSummary> jobs_;
  std::vector<std::string> order_;
};

}  // namespace orvik::monitor
