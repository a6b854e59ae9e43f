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

constexpr auto startEvery = std::chrono::milliseconds(250);
constexpr std::int64_t eventsPerJob = 3000;
constexpr std::int64_t jobsKept = 200;

std::string churnJobID(std::int64_t i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "churn-%08lld", static_cast<long long>(i));
  return buf;
}

}  // namespace

Status RunChurnWriter(const std::string& home) {
  testing::StateHome h(home);
  if (Status s = h.CreateJobsDB(testing::JournalMode::WAL); !s) return s;
  try {
    SQLite::Database db(h.dbPath(), SQLite::OPEN_READWRITE);
    db.exec("PRAGMA busy_timeout = 5000");
    auto next = std::chrono::steady_clock::now();
    std::vector<testing::EventRow> events(static_cast<std::size_t>(eventsPerJob));
    for (std::int64_t i = 0;; ++i) {
      const std::string id = churnJobID(i);
      testing::JobRow job = testing::MakeJob(id, "running");
      // Later jobs are newer, so each new one heads the list and takes the
      // selection at index 0.
      job.created_at = job.updated_at = job.started_at = testing::FixtureTime(i);
      if (Status s = testing::InsertJobs(db, {job}); !s) return s;
      for (std::int64_t k = 0; k < eventsPerJob; ++k) {
        events[static_cast<std::size_t>(k)] =
            testing::MakeEvent(id, k + 1, "metric", MetricData(k + 1));
      }
      if (Status s = testing::InsertEvents(db, events); !s) return s;
      if (i >= jobsKept && i % 20 == 0) {
        SQLite::Statement dropEvents(db, "DELETE FROM events WHERE job_id < ?");
        dropEvents.bind(1, churnJobID(i - jobsKept));
        dropEvents.exec();
        SQLite::Statement dropJobs(db, "DELETE FROM jobs WHERE job_id < ?");
        dropJobs.bind(1, churnJobID(i - jobsKept));
        dropJobs.exec();
      }
      next += startEvery;
      std::this_thread::sleep_until(next);
    }
  } catch (const std::exception& e) {
    return Error(h.dbPath() + ": " + e.what());
  }
}

}  // namespace orvik::bench
