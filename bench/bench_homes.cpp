/*
 * Builds the state homes and sparse files the benchmarks read, and caches each under DataDir so
 * later runs reuse it. BigHome inserts its events row by row through the fixture's event stream.
 * The scale, fleet and long-history homes go through generatedOnce, which builds all their events
 * in one recursive SQL statement. Each cached home is wiped, regenerated and checkpointed before
 * it gets its marker file, and only a home with that marker is reused. AppendEvents and
 * HoldDatabase loop until the process is stopped and return only on failure.
 */
#include "bench_homes.h"

#include <fcntl.h>
#include <unistd.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <thread>

#include "fixtures/state_home.h"

namespace orvik::bench {

namespace fs = std::filesystem;

namespace {

// Bump when the generated content changes, so stale caches are rebuilt.
constexpr const char* bigHomeName = "home-1m-v1";
// markComplete writes this file once generation has finished; isComplete checks only that it
// exists, not what it holds.
constexpr const char* doneMarker = "generated";
// 1 << 20 = 1 048 576 bytes, the amount of real text written at the end of each sparse file.
constexpr std::int64_t tailRegion = 1 << 20;

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "bench data: %s\n", what.c_str());
  std::exit(1);
}

void check(const Status& s, const std::string& what) {
  if (!s) die(what + ": " + s.error().message());
}

// Three-digit zero padding gives "job-007" for 7, so ids below 1000 sort as numbers; 1234 gives
// "job-1234". The SQL generator prints the same pattern, which ties its events to these jobs.
std::string jobID(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "job-%03d", i);
  return buf;
}

// Writes `tail` at the end of a file of `size` bytes; the rest stays a hole.
void writeSparse(const std::string& path, std::int64_t size, const std::string& tail) {
  // O_TRUNC drops any older content. ftruncate then sets the full length, so every byte before the
  // tail reads back as zero without taking disk blocks.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) die("cannot create " + path);
  const auto tailSize = static_cast<std::int64_t>(tail.size());
  // When the file is smaller than the tail, only the tail's last `size` bytes are written, at
  // offset 0. For example, size 100 with a 1 048 576-byte tail writes tail bytes 1 048 476 onward.
  const off_t at = static_cast<off_t>(size > tailSize ? size - tailSize : 0);
  const auto want = static_cast<ssize_t>(std::min<std::int64_t>(size, tailSize));
  const char* from = tail.data() + (tailSize - want);
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0 ||
      ::pwrite(fd, from, static_cast<std::size_t>(want), at) != want) {
    ::close(fd);
    die("cannot write " + path);
  }
  ::close(fd);
}

// The first bigTargets running, the rest finished, newest first in id order.
std::vector<testing::JobRow> benchJobs(int n, int running = bigTargets) {
  std::vector<testing::JobRow> jobs;
  for (int i = 0; i < n; ++i) {
    // Ids below `running` stay running. FleetPartHome passes 1, so only job-000 runs in each part.
    testing::JobRow row = testing::MakeJob(jobID(i), i < running ? "running" : "completed");
    row.created_at = testing::FixtureTime(i);
    row.updated_at = testing::FixtureTime(100000 + i);
    row.started_at = testing::FixtureTime(i + 1);
    // Only jobs from bigTargets up get an end time: job 8 ends at FixtureTime(50 296), and each
    // later job 37 steps after the one before.
    if (i >= bigTargets) row.ended_at = testing::FixtureTime(50000 + 37 * i);
    row.tags_json = R"(["bench","sweep"])";
    row.run_json = R"({"params":{"lr":0.001,"batch":64},"git":{"commit":"abc123"}})";
    jobs.push_back(std::move(row));
  }
  return jobs;
}

bool isComplete(const std::string& dir) {
  return fs::exists(fs::path(dir) / doneMarker);
}

void markComplete(const std::string& dir) {
  std::ofstream(fs::path(dir) / doneMarker) << "ok\n";
}

}  // namespace

std::string DataDir() {
  const char* env = std::getenv("ORVIK_BENCH_DATA");
  // If ORVIK_BENCH_DATA is unset or empty, the compiled-in directory is used. The directory is
  // created on each call, and a failure ends the program.
  std::string dir = env != nullptr && *env != '\0' ? env : ORVIK_BENCH_DATA_DIR;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) die("cannot create " + dir + ": " + ec.message());
  return dir;
}

// The values move smoothly with seq. At seq 0, loss is 2.5, acc 0.1 and lr 0.001; at seq 1000,
// loss is 1.25, acc 0.4 and lr 0.00095. Steps 900 to 999 of each thousand are labelled "eval", the
// rest "train".
std::string MetricData(std::int64_t seq) {
  const double s = static_cast<double>(seq);
  char buf[160];
  std::snprintf(buf, sizeof buf,
                "{\"loss\":%.6f,\"acc\":%.6f,\"lr\":%.8f,\"_step\":%lld,\"stage\":\"%s\"}",
                2.5 / (1.0 + 0.001 * s), 1.0 - 0.9 / (1.0 + 0.0005 * s), 0.001 * (1.0 - s / 2e4),
                static_cast<long long>(seq), seq % 1000 < 900 ? "train" : "eval");
  return buf;
}

std::vector<std::string> BigTargets() {
  std::vector<std::string> ids;
  for (int i = 0; i < bigTargets; ++i) ids.push_back(jobID(i));
  return ids;
}

Config BigHome() {
  const std::string home = DataDir() + "/" + bigHomeName;
  testing::StateHome h(home);
  // A home that has its marker is returned as it is, without checking its contents.
  if (isComplete(home)) return h.config();

  std::fprintf(stderr, "bench data: generating %s (1 000 000 events, once)\n", home.c_str());
  std::error_code ec;
  // Clears whatever an interrupted earlier run left behind, since such a home has no marker.
  fs::remove_all(home, ec);
  fs::create_directories(home, ec);
  check(h.CreateJobsDB(testing::JournalMode::WAL), "create jobs.sqlite");
  check(h.AddJobs(benchJobs(bigJobs)), "insert jobs");
  check(h.AddEventStream(bigJobs * bigEventsPerJob,
                         [](std::int64_t i, testing::EventRow& row) {
                           // Events go round the jobs in turn: with 100 jobs, event 250 is seq 3
                           // of job-050. Every job therefore reaches seq n before any job reaches
                           // n + 1.
                           const std::int64_t seq = i / bigJobs + 1;
                           row = testing::MakeEvent(jobID(static_cast<int>(i % bigJobs)), seq,
                                                    "metric", MetricData(seq));
                         }),
        "insert events");
  // A checkpoint folds the WAL into the file, so readers start from a plain
  // database like one a service has been writing for a while.
  check(h.ExecJobsDB("PRAGMA wal_checkpoint(TRUNCATE)"), "checkpoint");
  // Written only after the checkpoint, so a run cut short at any earlier point is regenerated next
  // time.
  markComplete(home);
  return h.config();
}

namespace {

// The jobs of BigHome, then `events` rows spread over `jobs` jobs in turn,
// each with a small metric object, inside one transaction.
void generateBySQL(testing::StateHome& h, int jobs, std::int64_t events, int running) {
  check(h.CreateJobsDB(testing::JournalMode::WAL), "create jobs.sqlite");
  check(h.AddJobs(benchJobs(jobs, running)), "insert jobs");
  // The recursive CTE counts k from 0 to events - 1. Each k becomes event "e<k>" of job k % jobs,
  // with seq k / jobs + 1 and loss 2.5 / (1 + k / jobs), both using integer division. With 100
  // jobs, k = 250 gives job-050, seq 3, loss 0.8333. synchronous = OFF skips syncing during the
  // single transaction, and the checkpoint then folds the WAL into jobs.sqlite.
  const std::string sql =
      "PRAGMA synchronous = OFF; BEGIN; "
      "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < " +
      std::to_string(events - 1) +
      ") INSERT INTO events(event_id, job_id, seq, type, level, data_json, source, created_at) "
      "SELECT printf('e%d', k), printf('job-%03d', k % " +
      std::to_string(jobs) + "), k / " + std::to_string(jobs) +
      " + 1, 'metric', 'info', "
      "printf('{\"loss\":%.4f,\"_step\":%d}', 2.5 / (1 + k / " +
      std::to_string(jobs) + "), k / " + std::to_string(jobs) +
      "), 'worker', '2024-01-01T10:00:00Z' FROM n; COMMIT; PRAGMA wal_checkpoint(TRUNCATE)";
  check(h.ExecJobsDB(sql), "insert events");
}

Config generatedOnce(const std::string& name, int jobs, std::int64_t events,
                     int running = bigTargets) {
  const std::string home = DataDir() + "/" + name;
  testing::StateHome h(home);
  if (isComplete(home)) return h.config();
  std::fprintf(stderr, "bench data: generating %s (%lld events, once)\n", home.c_str(),
               static_cast<long long>(events));
  std::error_code ec;
  fs::remove_all(home, ec);
  fs::create_directories(home, ec);
  generateBySQL(h, jobs, events, running);
  markComplete(home);
  return h.config();
}

}  // namespace

Config ScaleHome(std::int64_t eventsPerJob) {
  // The events per job are part of the directory name, so each scale is cached on its own; 100 000
  // per job gives 10 000 000 events.
  return generatedOnce("home-scale-" + std::to_string(eventsPerJob) + "-v1", bigJobs,
                       eventsPerJob * bigJobs);
}

Status CopyHugeHome(const std::string& home) {
  // Copying jobs.sqlite alone is enough because generation ends with a TRUNCATE checkpoint, which
  // leaves no WAL content behind.
  const Config huge = ScaleHome(100000);
  std::error_code ec;
  fs::create_directories(home, ec);
  if (!ec)
    fs::copy_file(huge.DBPath, fs::path(home) / "jobs.sqlite", fs::copy_options::overwrite_existing,
                  ec);
  if (ec) return Error("copy " + huge.DBPath + ": " + ec.message());
  return Status();
}

Status AppendEvents(const std::string& dbPath, int perSecond) {
  try {
    SQLite::Database db(dbPath, SQLite::OPEN_READWRITE);
    db.exec("PRAGMA journal_mode = WAL");
    // Holds the next seq of job-000 and job-001, continuing past what the file already has; a job
    // with no events starts at 1.
    std::int64_t next[2] = {0, 0};
    for (int j = 0; j < 2; ++j) {
      SQLite::Statement st(db, "SELECT coalesce(max(seq), 0) FROM events WHERE job_id = ?");
      st.bind(1, jobID(j));
      st.executeStep();
      next[j] = st.getColumn(0).getInt64() + 1;
    }
    // A batch comes every 250 ms, so a quarter of the rate per batch gives about perSecond events
    // a second. For example, 20 gives 5 per batch, split by i % 2 into 3 for job-000 and 2 for
    // job-001.
    const int perBatch = std::max(1, perSecond / 4);
    for (std::int64_t batch = 0;; ++batch) {
      // Each batch is one transaction. If an insert throws, the uncommitted Transaction rolls back
      // when it leaves scope, and the error is returned.
      SQLite::Transaction tx(db);
      SQLite::Statement ins(db,
                            "INSERT INTO events(event_id, job_id, seq, type, level, data_json, "
                            "source, created_at) VALUES(?, ?, ?, 'metric', 'info', ?, 'worker', "
                            "'2024-01-01T10:00:00Z')");
      for (int i = 0; i < perBatch; ++i) {
        const int j = i % 2;
        const std::int64_t seq = next[j]++;
        // The "w-" prefix keeps these ids apart from the "e<k>" ids of the generated rows.
        ins.bind(1, "w-" + jobID(j) + "-" + std::to_string(seq));
        ins.bind(2, jobID(j));
        ins.bind(3, static_cast<int64_t>(seq));
        ins.bind(4, MetricData(seq));
        ins.exec();
        // reset lets the same prepared statement be bound and run again for the next row.
        ins.reset();
      }
      tx.commit();
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
  } catch (const std::exception& e) {
    return Error(e.what());
  }
}

Config FleetPartHome(int index) {
  return generatedOnce("home-fleet-part-" + std::to_string(index) + "-v1", fleetPartJobs,
                       fleetPartJobs * fleetEventsPerJob, 1);
}

Config FleetWholeHome() {
  // The event count is multiplied in 64 bits. fleetParts jobs run, which is as many as the parts
  // have together, one each.
  return generatedOnce("home-fleet-whole-v1", fleetPartJobs * fleetParts,
                       std::int64_t{fleetPartJobs} * fleetParts * fleetEventsPerJob, fleetParts);
}

Config LongHistoryHome(std::int64_t events) {
  // A single job holds every event, so its seq runs from 1 to `events`.
  return generatedOnce("home-long-" + std::to_string(events) + "-v1", 1, events);
}

// Builds in the given directory on every call, with no marker and no caching.
Status MakeIdleHome(const std::string& home) {
  testing::StateHome h(home);
  if (Status s = h.CreateJobsDB(testing::JournalMode::WAL); !s) return s;
  testing::JobRow job = testing::MakeJob("idle-job", "running");
  job.started_at = testing::FixtureTime(1);
  if (Status s = h.AddJob(job); !s) return s;
  if (Status s = h.AddJob(testing::MakeJob("done-job")); !s) return s;
  return h.AddEventStream(3000, [](std::int64_t i, testing::EventRow& row) {
    row = testing::MakeEvent("idle-job", i + 1, "metric", MetricData(i + 1));
  });
}

Status HoldDatabase(const std::string& dbPath) {
  try {
    SQLite::Database db(dbPath, SQLite::OPEN_READWRITE);
    // The first read maps the WAL index: the -shm file that tells readers
    // a writer is about.
    db.exec("SELECT count(*) FROM jobs");
    // pause returns after each caught signal, so this loop keeps the connection open until a
    // signal ends the process.
    for (;;) ::pause();
  } catch (const std::exception& e) {
    return Error(dbPath + ": " + e.what());
  }
}

std::string SparseLog(std::int64_t size) {
  const std::string path = DataDir() + "/log-" + std::to_string(size) + ".log";
  // A file of exactly the requested size is reused; a file of any other size is rewritten.
  if (fs::exists(path) && static_cast<std::int64_t>(fs::file_size(path)) == size) return path;
  std::string tail;
  for (int i = 0; tail.size() < static_cast<std::size_t>(tailRegion); ++i) {
    tail += "step " + std::to_string(i) + " loss=0.1234 acc=0.9876 lr=0.001 tokens/s=51234.5\n";
  }
  // Lines are added until the text reaches at least 1 MiB, then trimmed from the front to exactly
  // tailRegion bytes, so the first line may be cut partway.
  tail.erase(0, tail.size() - static_cast<std::size_t>(tailRegion));
  writeSparse(path, size, tail);
  return path;
}

std::string SparseMirror(std::int64_t size) {
  const std::string path = DataDir() + "/mirror-" + std::to_string(size) + ".jsonl";
  if (fs::exists(path) && static_cast<std::int64_t>(fs::file_size(path)) == size) return path;
  std::string tail;
  // Seq counts up from 1 in job-000's lines, and the same front trim follows.
  for (std::int64_t seq = 1; tail.size() < static_cast<std::size_t>(tailRegion); ++seq) {
    tail += testing::JsonlLine(testing::MakeEvent("job-000", seq, "metric", MetricData(seq)));
    tail += '\n';
  }
  tail.erase(0, tail.size() - static_cast<std::size_t>(tailRegion));
  writeSparse(path, size, tail);
  return path;
}

}  // namespace orvik::bench
