// orvik-stress-writer: a job service at full speed, for the stress test.
//
//   orvik-stress-writer <jobs.sqlite> <run ms> <lock every ms> <lock hold ms> <job id>...
//
// Appends "metric" events to the given jobs as fast as it can, a few per
// transaction and spread over the jobs, for <run ms>. After every <lock every
// ms> of writing it holds the database exclusively for <lock hold ms>, the
// way a service in the middle of a long write does, and commits a batch of
// events at the end of that hold. When the time is up it prints one line
// "job <id> <last seq>" per job and a line "stats <transactions> <locks>",
// and exits 0; on any failure it prints the reason on standard error and
// exits 1.

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/state_home.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct Job {
  std::string id;
  std::int64_t seq = 0;  // last committed
};

// Appends count events round-robin over the jobs, starting at job `next`,
// inside the caller's transaction. Sequence numbers are only taken once the
// transaction commits, so a failed one leaves no gap.
class Appender {
 public:
  explicit Appender(SQLite::Database& db)
      : insert_(db,
                "INSERT INTO events (event_id, job_id, seq, type, level, message, data_json, "
                "source, created_at) VALUES (?, ?, ?, 'metric', 'info', NULL, ?, 'stress', ?)") {}

  // seqs holds each job's last seq so far and is advanced.
  void Append(const std::vector<Job>& jobs, std::vector<std::int64_t>& seqs, std::size_t& next,
              int count) {
    for (int i = 0; i < count; ++i) {
      const std::size_t at = next++ % jobs.size();
      const std::int64_t seq = ++seqs[at];
      insert_.bind(1, jobs[at].id + "-" + std::to_string(seq));
      insert_.bind(2, jobs[at].id);
      insert_.bind(3, static_cast<int64_t>(seq));
      insert_.bind(4, "{\"loss\":" + std::to_string(1.0 / static_cast<double>(seq)) +
                          ",\"_step\":" + std::to_string(seq) + "}");
      insert_.bind(5, orvik::testing::FixtureTime(seq));
      insert_.exec();
      insert_.reset();
    }
  }

 private:
  SQLite::Statement insert_;
};

std::vector<std::int64_t> lastSeqs(const std::vector<Job>& jobs) {
  std::vector<std::int64_t> seqs;
  for (const Job& j : jobs) seqs.push_back(j.seq);
  return seqs;
}

void commit(std::vector<Job>& jobs, const std::vector<std::int64_t>& seqs) {
  for (std::size_t i = 0; i < jobs.size(); ++i) jobs[i].seq = seqs[i];
}

// One long exclusive write transaction, committing a batch at its end. In
// rollback-journal mode it shuts readers out for the whole hold. In WAL mode
// it does not, and nothing a writer can do shuts out a reader that already
// has the database open: that reader holds a shared lock on the file for as
// long as it is open, so the writer never gets the exclusive lock that
// exclusive locking mode needs. Switching to that mode anyway leaves the
// writer keeping its WAL index to itself, and open readers stop seeing new
// commits until it closes, which is not how a service behaves.
void holdLock(SQLite::Database& db, Appender& appender, std::vector<Job>& jobs, std::size_t& next,
              milliseconds hold) {
  const auto until = Clock::now() + hold;
  db.exec("BEGIN EXCLUSIVE");
  std::vector<std::int64_t> seqs = lastSeqs(jobs);
  appender.Append(jobs, seqs, next, 1);
  std::this_thread::sleep_until(until);
  appender.Append(jobs, seqs, next, 50);
  db.exec("COMMIT");
  commit(jobs, seqs);
}

int run(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr,
                 "usage: %s <jobs.sqlite> <run ms> <lock every ms> <lock hold ms> <job id>...\n",
                 argv[0]);
    return 2;
  }
  const std::string path = argv[1];
  const milliseconds runFor(std::atoll(argv[2]));
  const milliseconds lockEvery(std::atoll(argv[3]));
  const milliseconds lockHold(std::atoll(argv[4]));
  std::vector<Job> jobs;
  for (int i = 5; i < argc; ++i) jobs.push_back({argv[i], 0});

  SQLite::Database db(path, SQLite::OPEN_READWRITE);
  // Readers hold their locks only for one statement; wait for them.
  db.exec("PRAGMA busy_timeout = 10000");
  db.exec("PRAGMA synchronous = OFF");
  Appender appender(db);

  const auto end = Clock::now() + runFor;
  auto nextLock = Clock::now() + lockEvery;
  std::size_t next = 0;
  std::int64_t transactions = 0;
  std::int64_t locks = 0;
  int batch = 0;
  while (Clock::now() < end) {
    if (lockEvery.count() > 0 && Clock::now() >= nextLock) {
      holdLock(db, appender, jobs, next, lockHold);
      ++locks;
      ++transactions;
      nextLock = Clock::now() + lockEvery;
      continue;
    }
    batch = batch % 16 + 1;
    db.exec("BEGIN IMMEDIATE");
    std::vector<std::int64_t> seqs = lastSeqs(jobs);
    appender.Append(jobs, seqs, next, batch);
    db.exec("COMMIT");
    commit(jobs, seqs);
    ++transactions;
  }
  for (const Job& j : jobs)
    std::printf("job %s %lld\n", j.id.c_str(), static_cast<long long>(j.seq));
  std::printf("stats %lld %lld\n", static_cast<long long>(transactions),
              static_cast<long long>(locks));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orvik-stress-writer: %s\n", e.what());
    return 1;
  }
}
