#pragma once
// The serving side of the protocol (wire.h) for one session: answers each
// request line through a DataAccess over the home it serves, and remembers
// only what this session sent, so that a reply carries what changed since.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/deadline.h"
#include "config/config.h"
#include "monitor/records/data_access.h"
#include "monitor/records/records.h"

namespace orvik::monitor {

class ServeSession {
 public:
  // `version` is the program's, named in the greeting; `passTime` bounds
  // each refresh pass; the log paths a request names resolve against the
  // home of `cfg`, as the dashboard resolves a local job's.
  ServeSession(DataAccess& data, std::string version, std::chrono::nanoseconds passTime,
               Config cfg);

  // The reply line (without its line feed) to one request line; the first
  // line must be the greeting, answered with ours. Once Done, every further
  // line is ignored: a peer speaking another protocol gets one answer.
  std::string Answer(std::string_view line);
  bool Done() const { return done_; }

 private:
  std::string refresh(std::int64_t id, const RefreshRequest& req);

  DataAccess& data_;
  const std::string version_;
  const std::chrono::nanoseconds passTime_;
  const Config cfg_;
  bool greeted_ = false;
  bool done_ = false;
  // What the last refresh reply left the peer holding.
  std::unordered_map<std::string, JobSummary> sent_;
  std::vector<std::string> order_;
  std::vector<JobSummary> known_;
};

}  // namespace orvik::monitor
