#pragma once
// The one data-access object of a run: the lazily opened read-only job
// database, the reads of one refresh pass, the pass itself, and the reads of
// the log tails.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "base/result.h"
#include "config/config.h"
#include "monitor/records/data_access.h"
#include "monitor/records/records.h"
#include "monitor/sources/appended_rows.h"
#include "monitor/sources/event_counts.h"
#include "monitor/sources/job_list.h"
#include "monitor/sources/live_events.h"
#include "monitor/sources/remote_reader.h"
#include "state/read_only_db.h"

namespace orvik::monitor {

class Querier final : public DataAccess {
 public:
  explicit Querier(Config cfg);
  // Closes the database.
  ~Querier() override;
  Querier(const Querier&) = delete;
  Querier& operator=(const Querier&) = delete;

  // Closes the job database and cancels a pass still reading it. Final and
  // idempotent: later passes read nothing and come back stale.
  void Close();

  // One refresh pass under the deadline. Never fails: every problem ends up
  // in the result's flags and counters.
  RefreshResult Refresh(Deadline deadline, const RefreshRequest& req) override;

  // Both log tails of a job, as ReadJobLogs reads them; touches no database,
  // so it works after Close as well.
  JobLogs ReadLogs(const std::string& stdoutPath, const std::string& stderrPath,
                   std::int64_t byteLimit, std::int64_t lineLimit) override;
  FollowedLogs FollowLogs(const std::string& stdoutPath, const std::string& stderrPath,
                          const LogCursor& out, const LogCursor& err, std::int64_t byteLimit,
                          std::int64_t lineLimit) override;

  // The points of a stretch of one series, read again from the job
  // database; Unavailable when it cannot be opened or the read fails.
  SeriesDetail ReadDetail(Deadline deadline, const DetailRequest& req) override;

  const Config& config() const { return cfg_; }

  // The steps of a pass, open to tests.

  // The job database for this pass. The read-only connection is opened and
  // pinged on the first pass that can, then kept until the file is deleted
  // or replaced, or a pass fails on it for a reason other than busy. A kept
  // connection is handed out as it is: nothing here opens the file beside
  // it, since closing any descriptor of the file would release the shared
  // lock the connection relies on. A WAL database without its -wal or -shm
  // file (no writer has it open) is instead read through an immutable
  // connection that lives only as long as the pass holds it.
  Result<std::shared_ptr<ReadOnlyDB>> open(Deadline deadline);
  // Fills res.Jobs, with their event counts, and sets res.JobsOK; a row that
  // cannot be converted is left out and adds a warning. Leaves res untouched
  // on failure.
  Status loadJobs(Deadline deadline, ReadOnlyDB& db, RefreshResult& res);
  // Adds the targets' new events, their points, LastSeq and warnings; leaves
  // res untouched on failure.
  Status loadEvents(Deadline deadline, ReadOnlyDB& db, const RefreshRequest& req,
                    RefreshResult& res);

 private:
  RefreshResult refresh(Deadline deadline, const RefreshRequest& req);
  // On a fallback pass for a model that has no jobs yet: the jobs of the
  // event mirrors, JobsOK, and Empty when there are none.
  void listMirrors(const RefreshRequest& req, RefreshResult& res);
  // Lets the next pass open the database afresh. A file rewritten in place
  // (emptied, overwritten, restored from a copy) can leave a kept connection
  // with cached pages and schema that SQLite never checks again, failing
  // every pass long after the file is good.
  void forget(const std::shared_ptr<ReadOnlyDB>& db);

  const Config cfg_;
  std::mutex mu_;
  std::shared_ptr<ReadOnlyDB> db_;
  // The connection of the pass in flight, so Close can cancel it.
  std::weak_ptr<ReadOnlyDB> active_;
  bool closed_ = false;
  RemoteShadowReader remote_{cfg_};
  // Kept between passes; a pass holds jobsMu_ while it reads the list.
  std::mutex jobsMu_;
  JobListReader jobList_;
  // Kept between passes; a pass holds countsMu_ while it reads what was
  // appended and counts.
  std::mutex countsMu_;
  AppendedReader appended_;
  EventCounter counts_;
  // Kept between passes; a pass holds liveMu_ while it reads the newest
  // events of the running jobs.
  std::mutex liveMu_;
  LiveReader live_;
};

std::shared_ptr<Querier> NewQuerier(const Config& cfg);

// Busy conditions only mean "try again next pass": a lock, the pass's
// deadline, a cancellation. Everything else is a real failure.
bool isBusy(const Error& err);
bool isBusy(const Status& status);

}  // namespace orvik::monitor
