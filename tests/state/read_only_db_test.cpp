#include "state/read_only_db.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "fixtures/assert_ok.h"
#include "fixtures/db_lock.h"
#include "fixtures/state_home.h"
#include "fixtures/statement_probe.h"

namespace orvik {
namespace {

using namespace std::chrono_literals;
using std::chrono::steady_clock;
using testing::FailsWith;
using testing::JournalMode;

// A clock that moves only when it is read or slept on: each reading costs
// perReading, and a lock wait's sleep jumps straight to its wake-up time.
// Deadlines and busy time-outs then end exactly where they are set, at no
// real cost, whatever the machine's load.
class FakeClock {
 public:
  explicit FakeClock(steady_clock::duration perReading = {}) : perReading_(perReading) {}

  DeadlineClock source() {
    return {[this] {
              std::lock_guard<std::mutex> lock(mu_);
              const auto t = now_;
              now_ += perReading_;
              return t;
            },
            [this](steady_clock::time_point wake) {
              std::lock_guard<std::mutex> lock(mu_);
              ++sleeps_;
              now_ = std::max(now_, wake);
            }};
  }
  Deadline in(steady_clock::duration d) {
    std::lock_guard<std::mutex> lock(mu_);
    return now_ + d;
  }
  steady_clock::time_point now() {
    std::lock_guard<std::mutex> lock(mu_);
    return now_;
  }
  int sleeps() {
    std::lock_guard<std::mutex> lock(mu_);
    return sleeps_;
  }

 private:
  const steady_clock::duration perReading_;
  std::mutex mu_;
  steady_clock::time_point now_{std::chrono::hours(1)};
  int sleeps_ = 0;
};

Result<std::shared_ptr<ReadOnlyDB>> openWith(const std::string& path, std::int64_t busyMS,
                                             DeadlineClock clock) {
  return ReadOnlyDB::Open(path, ReadOnlyOptions{.busyTimeoutMS = busyMS, .clock = std::move(clock)},
                          NoDeadline);
}

Status countJobs(ReadOnlyDB& db, Deadline deadline, std::int64_t* n = nullptr) {
  return db.Run(deadline, [&](SQLite::Database& conn) {
    SQLite::Statement st(conn, "SELECT count(*) FROM jobs");
    st.executeStep();
    if (n != nullptr) *n = st.getColumn(0).getInt64();
    return Status();
  });
}

// A statement that never ends on its own; each row it makes calls
// in_flight() (fixtures/statement_probe.h).
Status endlessQuery(ReadOnlyDB& db, Deadline deadline) {
  return db.Run(deadline, [](SQLite::Database& conn) {
    SQLite::Statement st(conn,
                         "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE "
                         "in_flight()) SELECT count(*) FROM c");
    st.executeStep();
    return Status();
  });
}

TEST(ReadOnlyDBTest, MissingFileFailsAndIsNotCreated) {
  testing::TempDir dir;
  auto db = OpenReadOnlyBusy(dir.Join("jobs.sqlite"), 100);
  EXPECT_THAT(db, FailsWith("unable to open database file"));
  EXPECT_TRUE(testing::SnapshotDir(dir.path()).empty());
}

// Damaged or foreign files fail at the stage where SQLite first sees them,
// with SQLite's own words, and are left exactly as they were.
TEST(ReadOnlyDBTest, DamagedFilesFailWithoutChange) {
  enum class Stage { Open, Ping, Query };
  struct Case {
    std::string name;
    std::function<void(testing::StateHome&)> make;
    Stage stage;
    std::string message;
  };
  auto write = [](std::string content) {
    return [content](testing::StateHome& h) { ASSERT_TRUE(h.WriteFile("jobs.sqlite", content)); };
  };
  std::string randomBytes;
  for (int i = 0; i < 8192; ++i) randomBytes += static_cast<char>((i * 7919 + 13) % 251);
  const std::vector<Case> cases = {
      {"random bytes", write(randomBytes), Stage::Ping, "file is not a database"},
      {"empty file", write(""), Stage::Query, "no such table: jobs"},
      {"directory", [](testing::StateHome& h) { std::filesystem::create_directories(h.dbPath()); },
       Stage::Open, "unable to open database file"},
      {"fifo", [](testing::StateHome& h) { ASSERT_EQ(::mkfifo(h.dbPath().c_str(), 0600), 0); },
       Stage::Open, "unable to open database file"},
      {"truncated",
       [](testing::StateHome& h) {
         ASSERT_TRUE(h.CreateJobsDB());
         ASSERT_TRUE(h.AddMetricEvents("j", 1, 2000));
         std::filesystem::resize_file(h.dbPath(), 4096 + 100);
       },
       Stage::Query, "malformed"},
      {"no jobs table",
       [](testing::StateHome& h) { ASSERT_TRUE(h.ExecJobsDB("CREATE TABLE other (x)")); },
       Stage::Query, "no such table: jobs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    testing::StateHome home(dir.path());
    c.make(home);
    auto before = testing::SnapshotDir(dir.path());
    for (bool immutable : {false, true}) {
      auto db = immutable ? OpenImmutable(home.dbPath()) : OpenReadOnlyBusy(home.dbPath(), 100);
      if (c.stage == Stage::Open) {
        EXPECT_THAT(db, FailsWith(c.message));
        continue;
      }
      ORVIK_ASSERT_OK(db);
      Status ping = (*db)->Ping(NoDeadline);
      if (c.stage == Stage::Ping) {
        EXPECT_THAT(ping, FailsWith(c.message));
        continue;
      }
      EXPECT_THAT(countJobs(**db, NoDeadline), FailsWith(c.message));
    }
    EXPECT_EQ(testing::SnapshotDir(dir.path()), before);
  }
}

TEST(ReadOnlyDBTest, QueryOnlyRefusesWrites) {
  testing::TempDir dir;
  testing::StateHome home(dir.path());
  ORVIK_ASSERT_OK(home.CreateJobsDB());
  auto db = OpenReadOnlyBusy(home.dbPath(), 100);
  ORVIK_ASSERT_OK(db);
  Status s = (*db)->Run(NoDeadline, [](SQLite::Database& conn) {
    SQLite::Statement st(conn, "PRAGMA query_only");
    st.executeStep();
    EXPECT_EQ(st.getColumn(0).getInt(), 1);
    conn.exec("INSERT INTO jobs (job_id) VALUES ('x')");
    return Status();
  });
  EXPECT_FALSE(s.ok());
}

TEST(ReadOnlyDBTest, DeadlineStopsALongQuery) {
  testing::TempDir dir;
  testing::StateHome home(dir.path());
  ORVIK_ASSERT_OK(home.CreateJobsDB());
  testing::StatementProbe probe;
  // Every look at the clock moves it a millisecond on, so the deadline
  // comes after a hundred progress checks however slow the machine is.
  FakeClock clock(1ms);
  auto db = openWith(home.dbPath(), 1000, clock.source());
  ORVIK_ASSERT_OK(db);
  const Deadline deadline = clock.in(100ms);
  EXPECT_THAT(endlessQuery(**db, deadline), FailsWith("context deadline exceeded"));
  EXPECT_GT(probe.calls(), 0) << "stopped inside the statement";
  EXPECT_GE(clock.now(), deadline);
  EXPECT_LT(clock.now(), deadline + 10ms) << "stopped soon after the deadline, not at its end";
  // The connection stays usable for the next deadline.
  ORVIK_EXPECT_OK(countJobs(**db, clock.in(1h)));
  // A deadline already past runs nothing.
  probe.Reset();
  EXPECT_THAT(endlessQuery(**db, clock.now() - 1ms), FailsWith("context deadline exceeded"));
  EXPECT_EQ(probe.calls(), 0);
}

class ReadOnlyDBLockTest : public ::testing::TestWithParam<JournalMode> {};

// A writer holding its lock while a reader connects: the wait ends at the
// busy time-out with SQLite's "database is locked", or at the deadline when
// that comes first, and not later than either. (In WAL mode
// only a writer in exclusive locking mode shuts readers out, and it cannot
// get there while a reader is connected, so the reader connects second.)
TEST_P(ReadOnlyDBLockTest, LockWaitEndsAtBusyTimeoutOrDeadline) {
  struct Case {
    std::string name;
    std::int64_t busyMS;
    std::chrono::milliseconds deadline;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"busy time-out first", 200, 5000ms, "database is locked"},
      {"deadline first", 60000, 800ms, "context deadline exceeded"},
      {"no busy time-out", 0, 5000ms, "database is locked"},
  };
  testing::TempDir dir;
  testing::StateHome home(dir.path());
  ORVIK_ASSERT_OK(home.CreateJobsDB(GetParam()));
  ORVIK_ASSERT_OK(home.AddJob(testing::MakeJob("j1")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto lock = testing::DBLock::Hold(home.dbPath());
    ORVIK_ASSERT_OK(lock);
    FakeClock clock;
    auto db = openWith(home.dbPath(), c.busyMS, clock.source());
    ORVIK_ASSERT_OK(db);
    const auto start = clock.now();
    Status locked = countJobs(**db, clock.in(c.deadline));
    EXPECT_THAT(locked, FailsWith(c.message));
    if (!locked.ok()) {
      EXPECT_EQ(locked.error().kind(), ErrorKind::Busy) << "by origin, not text";
    }
    const auto took = clock.now() - start;
    const auto bound = c.busyMS > 0 ? std::min<steady_clock::duration>(
                                          std::chrono::milliseconds(c.busyMS), c.deadline)
                                    : steady_clock::duration::zero();
    EXPECT_EQ(took, bound) << "waited until the first of busy time-out and deadline";
    if (c.busyMS == 0) {
      EXPECT_EQ(clock.sleeps(), 0) << "no busy time-out: no wait at all";
    }
    // Released, the database reads again; in WAL mode the writer, last to
    // close, has removed -wal and -shm, which only a fresh open can cope
    // with without creating them.
    (*lock)->Release();
    auto again = ReadOnlyDB::OpenForReading(home.dbPath(), {.busyTimeoutMS = c.busyMS}, NoDeadline);
    ORVIK_ASSERT_OK(again);
    std::int64_t n = 0;
    ORVIK_EXPECT_OK(countJobs(**again, NoDeadline, &n));
    EXPECT_EQ(n, 1);
  }
}

// In rollback-journal mode a writer can lock out a reader that is already
// connected, between two of its statements.
TEST(ReadOnlyDBTest, RollbackLockAfterConnectIsBusy) {
  testing::TempDir dir;
  testing::StateHome home(dir.path());
  ORVIK_ASSERT_OK(home.CreateJobsDB(JournalMode::Rollback));
  FakeClock clock;
  auto db = openWith(home.dbPath(), 1000, clock.source());
  ORVIK_ASSERT_OK(db);
  ORVIK_ASSERT_OK((*db)->Ping(NoDeadline));
  auto lock = testing::DBLock::Hold(home.dbPath());
  ORVIK_ASSERT_OK(lock);
  const Deadline deadline = clock.in(800ms);
  EXPECT_THAT(countJobs(**db, deadline), FailsWith("context deadline exceeded"));
  EXPECT_EQ(clock.now(), deadline);
}

INSTANTIATE_TEST_SUITE_P(Modes, ReadOnlyDBLockTest,
                         ::testing::Values(JournalMode::Rollback, JournalMode::WAL),
                         [](const auto& info) {
                           return info.param == JournalMode::WAL ? "WAL" : "Rollback";
                         });

// Cancel comes from another thread while a statement runs or waits for a
// lock; the statement stops and every later one fails the same way. Cancel
// comes only once the statement is seen running, or seen sleeping between
// two lock attempts; without it, neither would end for a minute.
TEST(ReadOnlyDBTest, CancelStopsRunningAndLaterStatements) {
  testing::TempDir dir;
  testing::StateHome home(dir.path());
  ORVIK_ASSERT_OK(home.CreateJobsDB());
  for (bool waitForLock : {false, true}) {
    SCOPED_TRACE(waitForLock ? "lock wait" : "long query");
    testing::StatementProbe probe;
    std::promise<void> sleeping;
    std::once_flag toldSleeping;
    DeadlineClock clock;
    clock.sleepUntil = [&](steady_clock::time_point wake) {
      std::call_once(toldSleeping, [&] { sleeping.set_value(); });
      std::this_thread::sleep_until(wake);
    };
    auto db = openWith(home.dbPath(), 60000, clock);
    ORVIK_ASSERT_OK(db);
    std::unique_ptr<testing::DBLock> lock;
    if (waitForLock) {
      auto held = testing::DBLock::Hold(home.dbPath());
      ORVIK_ASSERT_OK(held);
      lock = std::move(*held);
    }
    Status result;
    std::thread pass([&] {
      result = waitForLock ? countJobs(**db, NoDeadline) : endlessQuery(**db, NoDeadline);
    });
    if (waitForLock) {
      sleeping.get_future().wait();
    } else {
      probe.WaitUntilCalled();
    }
    (*db)->Cancel();
    pass.join();
    EXPECT_THAT(result, FailsWith("context canceled"));
    if (lock) lock->Release();
    EXPECT_THAT(countJobs(**db, NoDeadline), FailsWith("context canceled"));
  }
}

// Temporary data of a statement stays in memory and is bounded: a statement
// whose distinct set never stops growing is stopped at the budget, as a
// resource failure, not as a busy one.
TEST(ReadOnlyDBTest, GrowingTemporaryDataStopsAtTheMemoryBudget) {
  testing::TempDir dir;
  testing::StateHome home(dir.path());
  ORVIK_ASSERT_OK(home.CreateJobsDB());
  auto db =
      ReadOnlyDB::Open(home.dbPath(), ReadOnlyOptions{.memoryBudgetBytes = 8LL << 20}, NoDeadline);
  ORVIK_ASSERT_OK(db);
  std::int64_t tempStore = 0;
  ORVIK_ASSERT_OK((*db)->Run(NoDeadline, [&](SQLite::Database& conn) {
    tempStore = conn.execAndGet("PRAGMA temp_store").getInt64();
    return Status();
  }));
  EXPECT_EQ(tempStore, 2) << "temporary data in memory, never in files";

  // No deadline: only the budget may stop it (one that never does is left
  // to the test's time-out).
  Status s = (*db)->Run(NoDeadline, [](SQLite::Database& conn) {
    SQLite::Statement st(conn,
                         "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                         "SELECT count(*) FROM (SELECT DISTINCT printf('%040d', x) FROM c)");
    st.executeStep();
    return Status();
  });
  EXPECT_THAT(s, FailsWith(MemoryBudgetText));
  if (!s.ok()) {
    EXPECT_EQ(s.error().kind(), ErrorKind::Resource);
  }
  std::int64_t n = -1;
  // The connection stays usable.
  ORVIK_EXPECT_OK(countJobs(**db, NoDeadline, &n));
  EXPECT_EQ(n, 0);
}

// The immutable connection reads a WAL database nobody has open without
// creating -wal or -shm files.
TEST(ReadOnlyDBTest, ImmutableReadLeavesWALDirectoryUnchanged) {
  testing::TempDir dir;
  testing::StateHome home(dir.path());
  ORVIK_ASSERT_OK(home.CreateJobsDB(JournalMode::WAL));
  ORVIK_ASSERT_OK(home.AddJob(testing::MakeJob("j1")));
  auto before = testing::SnapshotDir(dir.path());
  {
    auto db = OpenImmutable(home.dbPath(), NoDeadline);
    ORVIK_ASSERT_OK(db);
    std::int64_t n = 0;
    ORVIK_ASSERT_OK(countJobs(**db, NoDeadline, &n));
    EXPECT_EQ(n, 1);
    EXPECT_EQ(testing::SnapshotDir(dir.path()), before) << "while open";
  }
  EXPECT_EQ(testing::SnapshotDir(dir.path()), before) << "after close";
}

}  // namespace
}  // namespace orvik
