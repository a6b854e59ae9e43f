#pragma once
// Several state homes read as one: each pass asks every home for its part
// and merges the answers. With several homes a job is keyed by its home's
// short name and its id ("name/id"), and the paths of its logs are marked
// with the home that reads them; a home that does not answer keeps the jobs
// it listed last and is named with its reason in the result's Homes.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "monitor/records/data_access.h"

namespace orvik::monitor {

struct FleetHome {
  std::string Name;
  std::shared_ptr<DataAccess> Data;
  // A local home's settings, against which its jobs' log paths resolve; a
  // remote home resolves them on its own side.
  std::optional<Config> Local;
  // Why the home is not live beyond what its pass says (its link); may be
  // unset.
  std::function<std::string()> Problem;
};

class Fleet final : public DataAccess {
 public:
  explicit Fleet(std::vector<FleetHome> homes);

  RefreshResult Refresh(Deadline deadline, const RefreshRequest& req) override;
  JobLogs ReadLogs(const std::string& stdoutPath, const std::string& stderrPath,
                   std::int64_t byteLimit, std::int64_t lineLimit) override;
  FollowedLogs FollowLogs(const std::string& stdoutPath, const std::string& stderrPath,
                          const LogCursor& out, const LogCursor& err, std::int64_t byteLimit,
                          std::int64_t lineLimit) override;

 private:
  std::string key(std::size_t home, std::string_view id) const;
  // The home a key belongs to and the id within it (a part of key).
  std::optional<std::pair<std::size_t, std::string_view>> split(std::string_view key) const;
  // The request each home is asked, by home.
  std::vector<RefreshRequest> parts(const RefreshRequest& req) const;
  void merge(std::size_t home, RefreshResult&& from, RefreshResult& into);
  // The home a marked log path names, and the path there.
  std::optional<std::pair<std::size_t, std::string>> logPath(std::string_view marked) const;

  const std::vector<FleetHome> homes_;
  const bool keyed_;
  std::mutex mu_;
  // Each home's jobs as last listed, keyed; nullopt before its first list.
  std::vector<std::optional<std::vector<JobSummary>>> kept_;
};

}  // namespace orvik::monitor
