// State homes built to hurt the monitor: a remote database that never ends
// or holds far more shadows than the list shows, WAL databases whose newest
// commits an immutable read cannot see, and stored values that read like
// lock errors. Each pass must stay bounded and say what it missed.

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/assert_ok.h"
#include "fixtures/state_home.h"
#include "fixtures/statement_probe.h"
#include "monitor/sources/querier.h"
#include "monitor/sources/remote_reader.h"
#include "monitor/sources/remote_shadows.h"
#include "pass_helpers.h"
#include "support/unprivileged.h"

namespace orvik::monitor {
namespace {

using testing_ids::ample;
using testing_ids::eventIDs;
using testing_ids::ids;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::FailsWith;
using testing::JournalMode;
using testing::StateHome;

// remote_shadows as a view whose rows never end; when probed, each row calls
// in_flight() (fixtures/statement_probe.h).
std::string endlessShadows(bool probed) {
  return std::string(
             "CREATE VIEW remote_shadows AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
             "i+1 FROM n") +
         (probed ? " WHERE in_flight()" : "") +
         ") SELECT 'r' remote_id, 'rj'||i remote_job_id, 'running' status, '{}' payload_json, "
         "printf('%020d', i) created_at, 'u' updated_at, 1 state_epoch, NULL suppressed_at, "
         "NULL superseded_at FROM n";
}

void writeEndlessRemote(StateHome& home, bool probed = false) {
  ASSERT_TRUE(testing::ExecSQLFile(home.remotePath(),
                                   std::string("CREATE TABLE remotes (remote_id TEXT, state_epoch "
                                               "INTEGER); INSERT INTO remotes VALUES ('r', 1);") +
                                       endlessShadows(probed))
                  .ok());
}

// Jobs j1 (running, events 1..3) and j2.
void writeLocalJobs(StateHome& home, JournalMode mode = JournalMode::Rollback) {
  ASSERT_TRUE(home.CreateJobsDB(mode).ok());
  ASSERT_TRUE(home.AddJobs({testing::MakeJob("j1", "running"), testing::MakeJob("j2")}).ok());
  ASSERT_TRUE(home.AddMetricEvents("j1", 1, 3).ok());
}

RefreshRequest targetJ1() {
  return RefreshRequest{.Targets = {"j1"}, .LastSeq = {}, .KnownJobs = {}};
}

// The local reads come first and keep their whole deadline; the endless
// remote read stops on its own budget and counts one warning.
TEST(HostileRemoteTest, EndlessRemoteNeverCostsTheLocalRead) {
  testing::TempDir dir;
  StateHome home(dir.path());
  writeLocalJobs(home);
  writeEndlessRemote(home);
  Config cfg = home.config();
  cfg.RemoteQueryTimeout = 100ms;
  Querier q(cfg);
  for (int pass = 0; pass < 2; ++pass) {
    RefreshResult res = q.Refresh(ample(), targetJ1());
    EXPECT_FALSE(res.Stale);
    EXPECT_EQ(res.Mode, "sqlite");
    EXPECT_TRUE(res.JobsOK);
    EXPECT_THAT(ids(res.Jobs), ElementsAre("j1", "j2"));
    EXPECT_THAT(eventIDs(res, "j1"), ElementsAre("j1-1", "j1-2", "j1-3"));
    EXPECT_EQ(res.Warnings, 1);
    EXPECT_EQ(res.RemoteLeftOut, 0);
  }
}

// Close reaches a remote read that is inside its endless statement with
// time left, and stops it: without Close the read would last an hour.
TEST(HostileRemoteTest, CloseInterruptsTheRemoteRead) {
  testing::TempDir dir;
  StateHome home(dir.path());
  testing::StatementProbe probe;
  writeEndlessRemote(home, /*probed=*/true);
  Config cfg = home.config();
  cfg.RemoteQueryTimeout = 1h;
  RemoteShadowReader reader(cfg);
  RefreshResult res;
  std::thread pass([&] { reader.ReadInto(res); });
  probe.WaitUntilCalled();
  reader.Close();
  pass.join();
  EXPECT_EQ(res.Warnings, 1);
  EXPECT_TRUE(res.Jobs.empty());

  RefreshResult later;
  reader.ReadInto(later);
  EXPECT_EQ(later.Warnings, 0) << "a closed reader reads nothing";
  EXPECT_TRUE(later.Jobs.empty());
}

// Only the newest shadows up to the limit are read, shown oldest first;
// the rest are counted.
TEST(HostileRemoteTest, ShadowsAreBoundedNewestFirst) {
  testing::TempDir dir;
  StateHome home(dir.path());
  ORVIK_ASSERT_OK(home.CreateRemoteDB());
  ORVIK_ASSERT_OK(home.AddRemote({.remote_id = "rA", .state_epoch = 1}));
  for (int i = 1; i <= 5; ++i) {
    ORVIK_ASSERT_OK(home.AddShadow({.remote_id = "rA",
                                    .remote_job_id = "s" + std::to_string(i),
                                    .created_at = testing::FixtureTime(i)}));
  }
  // Dead shadows, newer than every live one, neither shown nor counted.
  ORVIK_ASSERT_OK(home.AddShadow({.remote_id = "rA",
                                  .remote_job_id = "suppressed",
                                  .created_at = testing::FixtureTime(10),
                                  .suppressed_at = "x"}));
  ORVIK_ASSERT_OK(home.AddShadow({.remote_id = "rA",
                                  .remote_job_id = "old-epoch",
                                  .created_at = testing::FixtureTime(11),
                                  .state_epoch = 0}));
  // Equal creation times: the ids decide, the same way on every read.
  ORVIK_ASSERT_OK(home.AddShadow(
      {.remote_id = "rA", .remote_job_id = "t2", .created_at = testing::FixtureTime(6)}));
  ORVIK_ASSERT_OK(home.AddShadow(
      {.remote_id = "rA", .remote_job_id = "t1", .created_at = testing::FixtureTime(6)}));
  struct Case {
    std::int64_t limit;
    std::vector<std::string> rows;
    std::int64_t leftOut;
  };
  const std::vector<Case> cases = {
      {3, {"s5", "t1", "t2"}, 4},
      {6, {"s2", "s3", "s4", "s5", "t1", "t2"}, 1},
      {7, {"s1", "s2", "s3", "s4", "s5", "t1", "t2"}, 0},
      {100, {"s1", "s2", "s3", "s4", "s5", "t1", "t2"}, 0},
      {0, {}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    auto read = LoadRemoteShadows(home.remotePath(), c.limit, ample());
    ORVIK_ASSERT_OK(read);
    std::vector<std::string> got;
    for (const ShadowRow& r : read->Rows) got.push_back(r.JobID);
    EXPECT_THAT(got, ElementsAreArray(c.rows));
    EXPECT_EQ(read->LeftOut, c.leftOut);
  }

  auto uncounted = LoadRemoteShadows(home.remotePath(), 3, ample(), nullptr);
  ORVIK_ASSERT_OK(uncounted);
  EXPECT_EQ(uncounted->Rows.size(), 3u);
  EXPECT_EQ(uncounted->LeftOut, LeftOutUnknown);
  EXPECT_FALSE(uncounted->CountFailed);

  // Through a pass: the job limit bounds the shadows too.
  ORVIK_ASSERT_OK(home.CreateJobsDB());
  ORVIK_ASSERT_OK(home.AddJob(testing::MakeJob("j1")));
  Config cfg = home.config();
  cfg.JobLimit = 2;
  Querier q(cfg);
  RefreshResult res = q.Refresh(ample(), {});
  EXPECT_THAT(ids(res.Jobs), ElementsAre("j1", "t1", "t2"));
  EXPECT_EQ(res.RemoteLeftOut, 5);
  EXPECT_EQ(res.Warnings, 0);
}

// Copies a WAL database with commits still in its -wal file, as a writer
// that stopped without checkpointing leaves it, minus the -shm file.
void copyWithUnreadWAL(const std::string& from, const std::string& to,
                       const std::function<void(SQLite::Database&)>& write) {
  SQLite::Database writer(from, SQLite::OPEN_READWRITE);
  writer.exec("PRAGMA wal_autocheckpoint = 0");
  write(writer);
  std::filesystem::copy_file(from, to);
  std::filesystem::copy_file(from + "-wal", to + "-wal");
}

// The immutable read stays (it creates nothing) and every pass that misses
// commits counts one warning per database; a log with no frames is silent.
TEST(HostileWALTest, UnreadCommitsAreAWarningOnEveryPass) {
  testing::TempDir srcDir;
  StateHome src(srcDir.path());
  writeLocalJobs(src, JournalMode::WAL);
  ORVIK_ASSERT_OK(src.CreateRemoteDB(JournalMode::WAL));
  ORVIK_ASSERT_OK(src.AddRemote({.remote_id = "rA"}));
  ORVIK_ASSERT_OK(src.AddShadow({.remote_id = "rA", .remote_job_id = "rj1"}));

  testing::TempDir dir;
  StateHome home(dir.path());
  copyWithUnreadWAL(src.dbPath(), home.dbPath(), [](SQLite::Database& db) {
    db.exec(
        "INSERT INTO jobs (job_id, name, command, status, created_at, updated_at, tags_json, "
        "stdout_path, stderr_path, events_path) VALUES ('j3', 'j3', 'c', 'completed', "
        "'2024-01-01T10:00:00Z', '2024-01-01T10:00:00Z', '[]', '', '', '')");
  });
  copyWithUnreadWAL(src.remotePath(), home.remotePath(), [](SQLite::Database& db) {
    db.exec(
        "INSERT INTO remote_shadows (remote_id, remote_job_id, status, created_at, updated_at, "
        "state_epoch) VALUES ('rA', 'rj2', 'running', 'c', 'u', 1)");
  });
  const auto before = testing::SnapshotDir(dir.path());
  Querier q(home.config());
  for (int pass = 0; pass < 2; ++pass) {
    RefreshResult res = q.Refresh(ample(), {});
    EXPECT_THAT(ids(res.Jobs), ElementsAre("j1", "j2", "rj1")) << "the committed rows stay unseen";
    EXPECT_EQ(res.Warnings, 2);
  }
  EXPECT_EQ(testing::SnapshotDir(dir.path()), before);

  // Only the log header left: nothing unseen, no warning.
  std::filesystem::resize_file(home.dbPath() + "-wal", 32);
  std::filesystem::remove(home.remotePath() + "-wal");
  RefreshResult res = q.Refresh(ample(), {});
  EXPECT_EQ(res.Warnings, 0);
  EXPECT_THAT(ids(res.Jobs), ElementsAre("j1", "j2", "rj1"));
}

// A stored value that quotes a lock word is a data error, never busy: the
// row is left out and counted, and the other jobs show.
TEST(HostileDataTest, ValuesThatReadLikeLocksAreNotBusy) {
  for (const std::string value : {"locked", "database is busy", "context deadline exceeded"}) {
    SCOPED_TRACE(value);
    testing::TempDir dir;
    StateHome home(dir.path());
    writeLocalJobs(home);
    ORVIK_ASSERT_OK(home.ExecJobsDB("UPDATE jobs SET pid = '" + value + "' WHERE job_id = 'j2'"));
    Querier q(home.config());
    RefreshResult res = q.Refresh(ample(), targetJ1());
    EXPECT_FALSE(res.Stale);
    EXPECT_FALSE(res.Fallback);
    EXPECT_EQ(res.Mode, "sqlite");
    EXPECT_TRUE(res.JobsOK);
    EXPECT_THAT(ids(res.Jobs), ::testing::Not(::testing::Contains("j2")));
    EXPECT_THAT(ids(res.Jobs), ::testing::Contains("j1"));
    EXPECT_EQ(res.Warnings, 1);
  }
}

TEST(IsBusyKindTest, TheKindDecidesBeforeTheText) {
  struct Case {
    std::string message;
    ErrorKind kind;
    bool busy;
  };
  const std::vector<Case> cases = {
      {"scan column 4 (pid): converting \"locked\" to int64 is unsupported", ErrorKind::Data,
       false},
      {"query needs more memory than allowed: busy", ErrorKind::Resource, false},
      {"interrupted", ErrorKind::Busy, true},
      {"database is locked", ErrorKind::Database, true},
      {"no such table: jobs", ErrorKind::Database, false},
      {"context deadline exceeded", ErrorKind::Unclassified, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isBusy(Error(c.message, c.kind)), c.busy) << c.message;
  }
  // Wrapping keeps the kind.
  EXPECT_FALSE(isBusy(Error::Wrap("jobs", Error("locked", ErrorKind::Data))));
}

// A home the monitor may no longer read (its mode changed under a monitor
// that does not run as root): the jobs it keeps from the last read are
// shown stale, not as current, until the home can be read again.
TEST(HostileHomeTest, JobsOfAHomeNoLongerReadableAreStale) {
  for (JournalMode mode : {JournalMode::Rollback, JournalMode::WAL}) {
    SCOPED_TRACE(mode == JournalMode::WAL ? "WAL" : "rollback");
    testing::TempDir dir;
    StateHome home(dir.path());
    ORVIK_ASSERT_OK(home.CreateJobsDB(mode));
    ORVIK_ASSERT_OK(home.AddJob(testing::MakeJob("j1", "running")));
    Querier q(home.config());
    RefreshRequest req;
    const RefreshResult first = q.Refresh(ample(), req);
    ASSERT_EQ(ids(first.Jobs), std::vector<std::string>{"j1"});
    req.KnownJobs = first.Jobs;

    fs::permissions(home.home(), fs::perms::none);
    RefreshResult locked;
    {
      testing::Unprivileged user;
      ASSERT_TRUE(user.ok());
      locked = q.Refresh(ample(), req);
    }
    fs::permissions(home.home(), fs::perms::owner_all);
    EXPECT_TRUE(locked.Fallback);
    EXPECT_TRUE(locked.Stale);
    EXPECT_FALSE(locked.JobsOK);

    const RefreshResult again = q.Refresh(ample(), req);
    EXPECT_FALSE(again.Stale);
    EXPECT_FALSE(again.Fallback);
    EXPECT_EQ(ids(again.Jobs), std::vector<std::string>{"j1"});
  }
}

}  // namespace
}  // namespace orvik::monitor
