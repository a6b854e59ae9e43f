#pragma once
// What the model reads the state home through: refresh passes and the tails
// of a job's logs. The model holds this interface and never the class that
// implements it, so neither the model nor the view depends on how the state
// home is read (SQLite, files).

#include <cstdint>
#include <string>
#include <vector>

#include "base/deadline.h"
#include "monitor/records/log_stream.h"
#include "monitor/records/records.h"
#include "monitor/records/series_detail.h"

namespace orvik::monitor {

// The combined tails of a job's two logs.
struct JobLogs {
  std::vector<std::string> Lines;
  std::string Err;  // "stdout: <reason>; stderr: <reason>", empty when none
};

// Called from background tasks, possibly several at once.
class DataAccess {
 public:
  virtual ~DataAccess() = default;

  // The refresh source: one refresh pass under the deadline. Never fails:
  // every problem ends up in the result's flags and counters.
  virtual RefreshResult Refresh(Deadline deadline, const RefreshRequest& req) = 0;

  // The log-tail reader: the last lines (at most lineLimit) within the last
  // byteLimit bytes of each log, combined (paths already resolved against
  // the state home).
  virtual JobLogs ReadLogs(const std::string& stdoutPath, const std::string& stderrPath,
                           std::int64_t byteLimit, std::int64_t lineLimit) = 0;

  // The log follower: what each log gained since its cursor, at most the
  // last byteLimit bytes and lineLimit lines of it per log.
  virtual FollowedLogs FollowLogs(const std::string& stdoutPath, const std::string& stderrPath,
                                  const LogCursor& out, const LogCursor& err,
                                  std::int64_t byteLimit, std::int64_t lineLimit) = 0;

  // A stretch of a series at full resolution, under the deadline. A source
  // that keeps no history to read again answers Unavailable.
  virtual SeriesDetail ReadDetail(Deadline /*deadline*/, const DetailRequest& req) {
    SeriesDetail out;
    out.Req = req;
    out.Unavailable = true;
    return out;
  }

 protected:
  DataAccess() = default;
  DataAccess(const DataAccess&) = default;
  DataAccess& operator=(const DataAccess&) = default;
};

}  // namespace orvik::monitor
