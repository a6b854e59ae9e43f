#pragma once
// The event counts of the listed jobs, kept from pass to pass so that a pass
// costs what was appended since the last one, not the size of each job's
// history.
//
// The job service only appends events, each with a seq above every earlier
// seq of its job. A kept pair (count, highest seq counted) is therefore
// brought up to date by counting the rows above that seq: an index range
// over the new rows alone. Any other change (rows deleted or rewritten, a
// job's events replaced, the database file replaced, a job leaving the list
// and coming back) is caught by cheap signals where one exists (the file's
// identity, the job's lowest and highest seq, looked at every few seconds)
// and otherwise by recounting every listed job again from time to time. A
// recount is a scan that resumes where the last pass left it, so no pass
// pays for a whole history. A count that was never measured, or that a
// signal doubts, is recounted under a budget per pass; a count that is only
// due for its periodic check is recounted from a small steady share of a
// core, so a huge history costs the same in every stretch of time instead
// of a burst every reverifyAfter. A count that was never measured is
// reported as unknown, never as a number.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "base/cpu_time.h"
#include "base/result.h"
#include "monitor/records/records.h"
#include "monitor/sources/appended_rows.h"
#include "state/read_only_db.h"

namespace orvik::monitor {

struct EventCountOptions {
  // CPU time per pass spent recounting counts that are unknown or doubted;
  // the incremental counts of every listed job are taken whatever it is.
  std::chrono::milliseconds recountBudget{30};
  // A listed job's count is checked by a recount from scratch once it is
  // this old, as soon as reverifyShare allows. A recount that spans passes
  // can miss a deletion made below its cursor meanwhile; the next one
  // catches it, so the bound on a wrong count is twice this plus the time
  // the share needs to scan every listed job (minutes for ten million rows).
  std::chrono::seconds reverifyAfter{50};
  // The share of one core that those periodic checks may take, earned as
  // the clock of the passes moves and spent in CPU time. Earnings are kept
  // up to recountBudget, so a pass after a long pause is no burst either.
  double reverifyShare = 0.002;
  // The calling thread's CPU time, in which the budgets are spent; tests
  // give one of their own.
  std::function<std::chrono::nanoseconds()> cpuTime = ThreadCPUTime;
  // How often each job's lowest and highest seq are looked at for signs of
  // a change that is not an append (two index probes per job).
  std::chrono::seconds signalEvery{5};
  // Rows one recount step reads before the budget is looked at again.
  std::int64_t chunkRows = 20000;
  // Appended rows read to learn which jobs grew; past that many, every
  // listed job is caught up instead.
  std::int64_t appendedRowsRead = 4096;
};

class EventCounter {
 public:
  using Clock = std::chrono::steady_clock;

  explicit EventCounter(EventCountOptions options = {}) : options_(options) {}

  // Sets EventCount and EventCountKnown of every job of the database in
  // jobs (remote shadows are left alone). Must run inside a run of db, in
  // the read transaction of the job query, so that the counts describe the
  // same snapshot as the list. On failure the kept counts are those of the
  // last complete step, so a retried pass neither loses nor counts twice.
  // appended: the rows appended since the last pass, read in the same
  // snapshot.
  Status Count(ReadOnlyDB& db, std::vector<JobSummary>& jobs, Clock::time_point now,
               const AppendedRows& appended);

 private:
  struct Kept {
    bool known = false;
    std::int64_t count = 0;
    std::int64_t maxSeq = 0;  // meaningful only with hasRows
    std::int64_t minSeq = 0;
    bool hasRows = false;
    bool suspect = false;  // a signal says the count may be wrong
    Clock::time_point verifiedAt{};
    Clock::time_point boundsAt{};  // when minSeq and maxSeq were last checked
    // A recount in progress: rows counted up to and including seq cursor.
    bool scanning = false;
    std::int64_t cursor = 0;
    std::int64_t scanned = 0;
    std::int64_t span = 0;   // the width of seq the next step counts
    std::uint64_t pass = 0;  // the last pass that touched this entry
  };

  // What was appended to one job since countedUpTo_.
  struct Appended {
    std::int64_t rows = 0;
    // Every row has an integer seq, from minSeq to maxSeq.
    bool integerSeqs = true;
    std::int64_t minSeq = 0;
    std::int64_t maxSeq = 0;
  };
  // The jobs that rows were appended to since countedUpTo_; all when that
  // cannot be told.
  struct AppendedJobs {
    bool all = false;
    std::unordered_map<std::string, Appended> jobs;
  };
  AppendedJobs appendedJobs(const AppendedRows& appended) const;
  // appended: what was appended to the job, when known; unknown (nullptr)
  // with grew set when it may have grown all the same.
  Status catchUp(ReadOnlyDB& db, const std::string& jobID, Kept& k, Clock::time_point now,
                 bool grew, const Appended* appended);
  // One recount step; once the scan reaches the end, the count is set.
  Status recountStep(ReadOnlyDB& db, const std::string& jobID, Kept& k, Clock::time_point now);
  // The span of seq for the next recount step, from the last step's width
  // and the rows it found.
  std::int64_t nextSpan(std::int64_t width, std::int64_t rows, std::int64_t span) const;
  // Whether the count is unknown or doubted: a recount that cannot wait.
  static bool urgent(const Kept& k) { return !k.known || k.suspect; }
  // The listed job a recount should go on with, or nullptr: among the
  // urgent ones, or among those only due for their periodic check.
  std::pair<const std::string, Kept>* nextRecount(Clock::time_point now, bool urgentOnes);
  // Recount steps while there is work of the kind and budget says go on.
  Status recountWhile(ReadOnlyDB& db, Clock::time_point now, bool urgentOnes,
                      const std::function<bool(std::chrono::nanoseconds)>& goOn);

  EventCountOptions options_;
  std::unordered_map<std::string, Kept> kept_;
  std::pair<dev_t, ino_t> file_{0, 0};
  // The newest rowid when the last pass had brought every known count up to
  // date; nullopt when unknown or when the table has no rowids.
  std::optional<std::int64_t> countedUpTo_;
  std::uint64_t pass_ = 0;
  // CPU time the periodic checks may still spend; below zero after a step
  // that cost more than was earned.
  std::chrono::nanoseconds reverifyCredit_{0};
  std::optional<Clock::time_point> lastPass_;
};

}  // namespace orvik::monitor
