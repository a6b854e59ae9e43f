/*
 * Acts as a job service that keeps starting jobs. It creates a WAL job database in the home, then
 * on a fixed schedule inserts a running job with its metric events, marks older jobs completed and
 * prunes old jobs, as ChurnRate sets. It returns only when a write fails.
 */
#include "churn_writer.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <thread>
#include <vector>

#include "bench_homes.h"
#include "fixtures/state_home.h"

namespace orvik::bench {

namespace {

// Eight-digit padding makes string order match creation order, which the `job_id < ?` pruning
// relies on: job 42 is "churn-00000042".
std::string churnJobID(std::int64_t i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "churn-%08lld", static_cast<long long>(i));
  return buf;
}

}  // namespace

Status RunChurnWriter(const std::string& home, const ChurnRate& rate) {
  testing::StateHome h(home);
  if (Status s = h.CreateJobsDB(testing::JournalMode::WAL); !s) return s;
  try {
    SQLite::Database db(h.dbPath(), SQLite::OPEN_READWRITE);
    // Writes wait up to 5000 ms for a lock held by another connection instead of failing at once.
    db.exec("PRAGMA busy_timeout = 5000");
    // The deadline advances by `every` from a fixed start, so time spent writing does not stretch
    // the pace. After an overrun, sleep_until returns at once until the schedule is met again.
    auto next = std::chrono::steady_clock::now();
    std::vector<testing::EventRow> events(static_cast<std::size_t>(rate.eventsPerJob));
    for (std::int64_t i = 0;; ++i) {
      const std::string id = churnJobID(i);
      testing::JobRow job = testing::MakeJob(id, "running");
      // Later jobs are newer, so each new one heads the list and takes the
      // selection at index 0.
      job.created_at = job.updated_at = job.started_at = testing::FixtureTime(i);
      if (Status s = testing::InsertJobs(db, {job}); !s) return s;
      for (std::int64_t k = 0; k < rate.eventsPerJob; ++k) {
        events[static_cast<std::size_t>(k)] =
            testing::MakeEvent(id, k + 1, "metric", MetricData(k + 1));
      }
      if (Status s = testing::InsertEvents(db, events); !s) return s;
      // With running set to 3, job 5 completes churn-00000002, which leaves jobs 3 to 5 running.
      if (rate.running > 0 && i >= rate.running) {
        SQLite::Statement done(db,
                               "UPDATE jobs SET status = 'completed', exit_code = 0, "
                               "updated_at = ?1, ended_at = ?1 WHERE job_id = ?2");
        done.bind(1, testing::FixtureTime(i));
        done.bind(2, churnJobID(i - rate.running));
        done.exec();
      }
      // Pruning runs on every 20th job. With kept at 200, job 400 deletes everything below
      // churn-00000200, events first and then jobs. That leaves 201 jobs, and the count grows by
      // one per job until the next prune.
      if (rate.kept > 0 && i >= rate.kept && i % 20 == 0) {
        SQLite::Statement dropEvents(db, "DELETE FROM events WHERE job_id < ?");
        dropEvents.bind(1, churnJobID(i - rate.kept));
        dropEvents.exec();
        SQLite::Statement dropJobs(db, "DELETE FROM jobs WHERE job_id < ?");
        dropJobs.bind(1, churnJobID(i - rate.kept));
        dropJobs.exec();
      }
      next += rate.every;
      std::this_thread::sleep_until(next);
    }
  } catch (const std::exception& e) {
    return Error(h.dbPath() + ": " + e.what());
  }
}

}  // namespace orvik::bench
