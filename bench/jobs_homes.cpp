/*
 * Builds SQLite job homes for the benchmarks through the fixture StateHome. doneJobsSQL inserts
 * many finished jobs in one recursive statement, addLiveJob adds a running job with its metric
 * events, and the makers combine the two. The value homes are built once into the bench data
 * directory and reused while their "generated" marker exists. StartJobs instead keeps writing into
 * an existing database until the process stops.
 */
#include "jobs_homes.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <thread>

#include "bench_homes.h"
#include "fixtures/state_home.h"

namespace orvik::bench {

namespace fs = std::filesystem;

namespace {

// Bump when the generated content changes, so stale caches are rebuilt.
constexpr const char* hugeValueName = "home-huge-values-v1";
constexpr const char* plainValueName = "home-plain-values-v1";
constexpr std::int64_t hugeBytes = 250000000;
// 149 done jobs plus live-job make the 150 jobs of each value home.
constexpr std::int64_t valueHomeJobs = 150;

// count jobs "done-NNNNNN", every tenth failed, updated a second apart and
// before the running job; one statement.
std::string doneJobsSQL(std::int64_t count) {
  // n counts from 1 up to count, and each row becomes done-NNNNNN with both timestamps i seconds
  // past the same start, so order follows i; when i % 10 is 0 the job is failed with exit code 1,
  // so done-000010 fails and done-000009 completes. A count below 1 still yields i = 1.
  return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
         std::to_string(count) +
         ") INSERT INTO jobs (job_id, name, command, status, created_at, updated_at, exit_code, "
         "tags_json, run_json, stdout_path, stderr_path, events_path) "
         "SELECT printf('done-%06d', i), printf('job %d', i), 'python train.py', "
         "CASE i % 10 WHEN 0 THEN 'failed' ELSE 'completed' END, "
         "strftime('%Y-%m-%dT%H:%M:%SZ', '2023-12-01T00:00:00Z', '+' || i || ' seconds'), "
         "strftime('%Y-%m-%dT%H:%M:%SZ', '2023-12-01T00:00:00Z', '+' || i || ' seconds'), "
         "CASE i % 10 WHEN 0 THEN 1 ELSE 0 END, '[\"bench\"]', '{\"host\":\"gpu-1\"}', "
         "printf('logs/done-%06d.out', i), printf('logs/done-%06d.err', i), "
         "printf('events/done-%06d.jsonl', i) FROM n";
}

// The callback fills row i with seq i + 1, so the stream's events are numbered from 1.
Status addLiveJob(testing::StateHome& h, const std::string& id = "live-job") {
  testing::JobRow job = testing::MakeJob(id, "running");
  job.started_at = testing::FixtureTime(1);
  if (Status s = h.AddJob(job); !s) return s;
  return h.AddEventStream(3000, [&id](std::int64_t i, testing::EventRow& row) {
    row = testing::MakeEvent(id, i + 1, "metric", MetricData(i + 1));
  });
}

// Removes any earlier home first so that a build cut short is not mixed into the new one.
Status makeValueHome(const std::string& home, bool huge) {
  std::error_code ec;
  fs::remove_all(home, ec);
  fs::create_directories(home, ec);
  testing::StateHome h(home);
  if (Status s = h.CreateJobsDB(testing::JournalMode::WAL); !s) return s;
  if (Status s = h.ExecJobsDB(doneJobsSQL(valueHomeJobs - 1)); !s) return s;
  if (Status s = addLiveJob(h); !s) return s;
  if (huge) {
    // The hex of a zero blob is a text of '0's, twice the blob's size.
    const std::string value =
        "'{\"a\":\"' || hex(zeroblob(" + std::to_string(hugeBytes / 2) + ")) || '\"}'";
    // 125 000 000 zero bytes give 250 000 000 '0' characters inside a small JSON wrapper, set on
    // the running job and on done-000001, the oldest done job.
    if (Status s = h.ExecJobsDB("UPDATE jobs SET run_json = " + value +
                                " WHERE job_id IN ('live-job', 'done-000001')");
        !s) {
      return s;
    }
  }
  // A truncating checkpoint copies the WAL into the database file and empties it, so the home is
  // opened with no pending log.
  if (Status s = h.ExecJobsDB("PRAGMA wal_checkpoint(TRUNCATE)"); !s) return s;
  // The marker is written only after every step succeeded; valueHome regenerates any home that
  // lacks it.
  std::ofstream(fs::path(home) / "generated") << "ok\n";
  return Status();
}

Config valueHome(const char* name, bool huge) {
  const std::string home = DataDir() + "/" + name;
  testing::StateHome h(home);
  if (!fs::exists(fs::path(home) / "generated")) {
    std::fprintf(stderr, "bench data: generating %s (once)\n", home.c_str());
    if (Status s = makeValueHome(home, huge); !s) {
      std::fprintf(stderr, "bench data: %s\n", s.error().message().c_str());
      std::exit(1);
    }
  }
  return h.config();
}

}  // namespace

Status MakeJobsHome(const std::string& home, bool indexed) {
  testing::StateHome h(home);
  if (Status s = h.CreateJobsDB(testing::JournalMode::WAL); !s) return s;
  if (Status s = h.ExecJobsDB(doneJobsSQL(manyJobs)); !s) return s;
  if (!indexed) {
    if (Status s = h.ExecJobsDB("DROP INDEX jobs_status_updated"); !s) return s;
  }
  return addLiveJob(h);
}

Status MakeRunningJobsHome(const std::string& home, std::int64_t done, std::int64_t running) {
  testing::StateHome h(home);
  if (Status s = h.CreateJobsDB(testing::JournalMode::WAL); !s) return s;
  if (Status s = h.ExecJobsDB(doneJobsSQL(done)); !s) return s;
  for (std::int64_t i = 1; i <= running; ++i) {
    if (Status s = addLiveJob(h, "live-job-" + std::to_string(i)); !s) return s;
  }
  return h.ExecJobsDB("PRAGMA wal_checkpoint(TRUNCATE)");
}

Status StartJobs(const std::string& dbPath, std::chrono::milliseconds every) {
  try {
    SQLite::Database db(dbPath, SQLite::OPEN_READWRITE);
    db.exec("PRAGMA busy_timeout = 5000");
    auto next = std::chrono::steady_clock::now();
    // Each turn inserts started-i as running and, from the second turn on, completes started-(i-1)
    // at the same fixture time, so one started job is running at any moment; an insert failure or
    // a thrown SQLite error ends the loop.
    for (std::int64_t i = 0;; ++i) {
      char id[32];
      std::snprintf(id, sizeof id, "started-%08lld", static_cast<long long>(i));
      testing::JobRow job = testing::MakeJob(id, "running");
      job.created_at = job.updated_at = job.started_at = testing::FixtureTime(100 + i);
      if (Status s = testing::InsertJobs(db, {job}); !s) return s;
      if (i > 0) {
        SQLite::Statement done(db,
                               "UPDATE jobs SET status = 'completed', exit_code = 0, "
                               "updated_at = ?1, ended_at = ?1 WHERE job_id = ?2");
        done.bind(1, testing::FixtureTime(100 + i));
        std::snprintf(id, sizeof id, "started-%08lld", static_cast<long long>(i - 1));
        done.bind(2, std::string(id));
        done.exec();
      }
      // Sleeping until a schedule that advances by `every` from the start keeps the write time
      // from stretching the period.
      next += every;
      std::this_thread::sleep_until(next);
    }
  } catch (const std::exception& e) {
    return Error(dbPath + ": " + e.what());
  }
}

// Plain home first, huge second; either is generated only when its marker is missing.
std::pair<Config, Config> HugeValueHomes() {
  return {valueHome(plainValueName, false), valueHome(hugeValueName, true)};
}

}  // namespace orvik::bench
