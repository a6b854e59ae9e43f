#pragma once
// What the newest events of every running job say (progress, the newest
// metric values, the pace), kept from pass to pass so that a pass reads only
// the events written since the last one, and nothing for a job that wrote
// none.

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "json/json.h"
#include "monitor/records/records.h"
#include "monitor/sources/appended_rows.h"
#include "monitor/sources/live_pace.h"
#include "state/read_only_db.h"

namespace orvik::monitor {

struct LiveOptions {
  // The newest rows read per job and pass; older new rows are passed over
  // (a job that writes faster than this between two passes is shown by its
  // newest rows).
  int rowsPerPass = 64;
  // How far below the rows read, in seq, the newest progress is looked for
  // when they hold none: a bounded backward range, never the whole history.
  std::int64_t progressLookback = 4096;
  // Stands in for a stamp that is not a time; tests give one of their own.
  std::function<std::chrono::system_clock::time_point()> clock = [] {
    return std::chrono::system_clock::now();
  };
};

class LiveReader {
 public:
  explicit LiveReader(LiveOptions options = {}) : options_(std::move(options)) {}

  // Sets Live and RecentEventTimes of every running job of the database in
  // jobs (remote shadows are left alone), and Live of a job that stopped
  // running since the last pass, read one last time. Must run inside a run of db, in the job
  // query's snapshot. A read that fails leaves the jobs not reached with what the last pass read of
  // them: these values only decorate the list. appended: the rows appended
  // since the last pass, read in the same snapshot; a job read in full in
  // the pass they start from takes its new rows from them.
  void Read(ReadOnlyDB& db, std::vector<JobSummary>& jobs, const AppendedRows& appended);

 private:
  static constexpr std::int64_t beforeAllSeq = std::numeric_limits<std::int64_t>::min();

  struct Kept {
    std::int64_t seq = beforeAllSeq;  // the newest seq read
    LiveRef live;
    PaceWindow steps;
    PaceWindow progress;
    bool progressOfCurrent = false;  // progress samples are "current", not "percent"
    // When the newest rows were written, newest first (nullopt: not a time).
    std::vector<std::optional<std::chrono::system_clock::time_point>> stamps;
    std::uint64_t pass = 0;
    // The newest rowid of the snapshot this job was last read in full in.
    std::optional<std::int64_t> readUpTo;
  };

  // rows: the job's rows appended since readUpTo (nullptr: none), when
  // known to be every row above k.seq; else its own range is read.
  void readJob(ReadOnlyDB& db, const std::string& jobID, Kept& k,
               const std::vector<AppendedRow>* appended, bool appendedKnown);

  LiveOptions options_;
  JSONDecoder decoder_;
  std::unordered_map<std::string, Kept> kept_;
  std::pair<dev_t, ino_t> file_{0, 0};
  std::uint64_t pass_ = 0;
};

}  // namespace orvik::monitor
