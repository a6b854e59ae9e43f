// The remote shadow read across passes: kept while the database does not
// change, read again when it does, a read that ran out of time backing off,
// and the count of the shadows left out taken in steps.

#include "monitor/sources/remote_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/assert_ok.h"
#include "fixtures/db_lock.h"
#include "fixtures/state_home.h"
#include "pass_helpers.h"

namespace orvik::monitor {
namespace {

using namespace std::chrono_literals;
using std::chrono::steady_clock;
using std::chrono::system_clock;
using ::testing::ElementsAre;
using testing::StateHome;
using testing_ids::ids;

// remote_shadows as a view whose rows never end.
constexpr const char* endlessShadows =
    "DROP TABLE remote_shadows; CREATE VIEW remote_shadows AS WITH RECURSIVE n(i) AS (SELECT 1 "
    "UNION ALL SELECT i+1 FROM n) "
    "SELECT 'rA' remote_id, 'rj'||i remote_job_id, 'running' status, '{}' payload_json, "
    "printf('%020d', i) created_at, 'u' updated_at, 1 state_epoch, NULL suppressed_at, "
    "NULL superseded_at FROM n";

class RemoteReaderTest : public ::testing::Test {
 public:
  void SetUp() override {
    ORVIK_ASSERT_OK(home.CreateRemoteDB());
    ORVIK_ASSERT_OK(home.AddRemote({.remote_id = "rA", .state_epoch = 1}));
    addShadows(1, 5);
  }

  // Shadows s<from> .. s<from+n-1>, each newer than the last; the file then
  // carries a modification time of its own, well in the past.
  void addShadows(int from, int n) {
    for (int i = from; i < from + n; ++i) {
      ORVIK_ASSERT_OK(home.AddShadow({.remote_id = "rA",
                                      .remote_job_id = "s" + std::to_string(i),
                                      .created_at = testing::FixtureTime(i)}));
    }
    stamp();
  }

  void change(const std::string& sql) {
    ORVIK_ASSERT_OK(home.ExecRemoteDB(sql));
    stamp();
  }

  // Every change gets another modification time, however fast the test
  // runs; the reader's wall clock stays a day past all of them.
  void stamp() { setMtime(++changes); }
  void setMtime(int change) {
    const timespec times[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT},
                               {.tv_sec = mtimeOf(change), .tv_nsec = 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, home.remotePath().c_str(), times, 0), 0);
  }
  static time_t mtimeOf(int change) { return 1'000'000'000 + change; }

  RemoteShadowReader reader(Config cfg, ShadowCount steps = {}) {
    return RemoteShadowReader(cfg, RemoteReaderOptions{
                                       .now = [this] { return now; },
                                       .wall = [this] { return wall; },
                                       .countSteps = steps,
                                   });
  }

  Config config(std::int64_t limit = 100) {
    Config cfg = home.config();
    cfg.JobLimit = limit;
    return cfg;
  }

  static RefreshResult pass(RemoteShadowReader& r) {
    RefreshResult res;
    r.ReadInto(res);
    return res;
  }

  testing::TempDir dir;
  StateHome home{dir.path()};
  int changes = 0;
  steady_clock::time_point now{};
  system_clock::time_point wall = system_clock::time_point(1'000'000'000s + 24h);
};

// A lock makes every read fail at once, so a pass that shows no warning
// under it has not read.
TEST_F(RemoteReaderTest, UnchangedDatabaseIsNotReadAgain) {
  auto r = reader(config(3));
  RefreshResult first = pass(r);
  EXPECT_THAT(ids(first.Jobs), ElementsAre("s3", "s4", "s5"));
  EXPECT_EQ(first.RemoteLeftOut, 2);

  {
    auto lock = testing::DBLock::Hold(home.remotePath());
    ORVIK_ASSERT_OK(lock);
    for (int i = 0; i < 3; ++i) {
      RefreshResult kept = pass(r);
      EXPECT_THAT(ids(kept.Jobs), ElementsAre("s3", "s4", "s5"));
      EXPECT_EQ(kept.RemoteLeftOut, 2);
      EXPECT_EQ(kept.Warnings, 0);
    }
  }

  addShadows(6, 1);
  RefreshResult changed = pass(r);
  EXPECT_THAT(ids(changed.Jobs), ElementsAre("s4", "s5", "s6"));
  EXPECT_EQ(changed.RemoteLeftOut, 3);
}

// Whatever changes the stamp is read again.
TEST_F(RemoteReaderTest, ChangesAreReadAgain) {
  struct Case {
    const char* name;
    std::function<void(RemoteReaderTest&)> change;
  };
  const std::vector<Case> cases = {
      {"modification time", [](RemoteReaderTest& t) { t.stamp(); }},
      {"size alone",
       [](RemoteReaderTest& t) {
         ASSERT_EQ(::truncate(t.home.remotePath().c_str(), 256 * 1024), 0);
         t.setMtime(t.changes);
       }},
      {"a -wal file appears",
       [](RemoteReaderTest& t) { ASSERT_TRUE(t.home.WriteFile("remote.sqlite-wal", "")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = reader(config());
    ASSERT_EQ(pass(r).Jobs.size(), 5u);
    auto lock = testing::DBLock::Hold(home.remotePath());
    ORVIK_ASSERT_OK(lock);
    ASSERT_EQ(pass(r).Warnings, 0) << "kept";
    c.change(*this);
    RefreshResult res = pass(r);
    EXPECT_EQ(res.Warnings, 1) << "read again, and found locked";
    EXPECT_TRUE(res.Jobs.empty());
    (*lock)->Release();
    std::remove((home.remotePath() + "-wal").c_str());
    stamp();
  }
}

// A file written a moment before it was read may have changed again within
// the same tick of its modification time: it is read on every pass until
// its time is safely past.
TEST_F(RemoteReaderTest, RecentlyWrittenFileIsReadAgainUntilItSettles) {
  wall = system_clock::time_point(std::chrono::seconds(mtimeOf(changes))) + 300ms;
  auto r = reader(config());
  ASSERT_EQ(pass(r).Jobs.size(), 5u);
  auto lock = testing::DBLock::Hold(home.remotePath());
  ORVIK_ASSERT_OK(lock);
  EXPECT_EQ(pass(r).Warnings, 1) << "read again, and found locked";
  // A lock says nothing about the file: the next pass reads again.
  wall += 24h;
  EXPECT_EQ(pass(r).Warnings, 1);
  (*lock)->Release();
  EXPECT_EQ(pass(r).Jobs.size(), 5u);
  lock = testing::DBLock::Hold(home.remotePath());
  ORVIK_ASSERT_OK(lock);
  EXPECT_EQ(pass(r).Warnings, 0) << "settled: kept";
}

// A read that ran out of time gives a warning and no shadows; while the
// file is unchanged it is not tried again, and after a change only once its
// back-off has passed, which doubles up to thirty seconds.
TEST_F(RemoteReaderTest, ReadThatRanOutOfTimeBacksOff) {
  Config cfg = config();
  cfg.RemoteQueryTimeout = 20ms;
  auto r = reader(cfg);
  // The view and the table take turns under the same name.
  auto makeEndless = [&] { change(endlessShadows); };
  auto makeGood = [&] {
    change(
        "DROP VIEW remote_shadows; CREATE TABLE remote_shadows AS SELECT 'rA' remote_id, "
        "'good' remote_job_id, 'running' status, '{}' payload_json, 't' created_at, 'u' "
        "updated_at, 1 state_epoch, NULL suppressed_at, NULL superseded_at");
  };
  makeEndless();
  RefreshResult timedOut = pass(r);
  EXPECT_EQ(timedOut.Warnings, 1);
  EXPECT_TRUE(timedOut.Jobs.empty());
  for (const steady_clock::duration wait : {1s, 2s, 4s, 8s, 16s, 30s, 30s}) {
    SCOPED_TRACE(std::chrono::duration_cast<std::chrono::seconds>(wait).count());
    // Unchanged: the outcome is kept, however long it has been.
    now += 1h;
    EXPECT_EQ(pass(r).Warnings, 1);
    now -= 1h;
    // Changed, but backing off: still the outcome of the read that ran out.
    makeGood();
    now += wait - 1ms;
    RefreshResult waiting = pass(r);
    EXPECT_EQ(waiting.Warnings, 1);
    EXPECT_TRUE(waiting.Jobs.empty());
    // Endless again when the wait is over: the retry runs out too, and the
    // next wait (checked by the next round) doubles.
    makeEndless();
    now += 1ms;
    EXPECT_EQ(pass(r).Warnings, 1);
  }
  makeGood();
  now += 30s;
  RefreshResult good = pass(r);
  EXPECT_EQ(good.Warnings, 0);
  EXPECT_THAT(ids(good.Jobs), ElementsAre("good"));
  // A good read starts the back-off over.
  makeEndless();
  EXPECT_EQ(pass(r).Warnings, 1);
  makeGood();
  now += 1s;
  EXPECT_THAT(ids(pass(r).Jobs), ElementsAre("good"));
}

// A count taken one step per pass shows as unknown until it is done, then
// exactly; a change starts it over.
TEST_F(RemoteReaderTest, CountGoesOnOverPassesUntilExact) {
  addShadows(6, 15);  // 20 shadows
  auto r = reader(config(3), ShadowCount{.stepRows = 4, .stepsPerRead = 1});
  int passes = 0;
  RefreshResult res;
  do {
    res = pass(r);
    ++passes;
    EXPECT_THAT(ids(res.Jobs), ElementsAre("s18", "s19", "s20"));
    EXPECT_EQ(res.Warnings, 0);
  } while (res.RemoteLeftOut == LeftOutUnknown && passes < 20);
  EXPECT_EQ(passes, 6) << "20 rows in steps of 4, the last one short";
  EXPECT_EQ(res.RemoteLeftOut, 17);
  EXPECT_EQ(pass(r).RemoteLeftOut, 17);

  addShadows(21, 2);
  EXPECT_EQ(pass(r).RemoteLeftOut, LeftOutUnknown);
  do res = pass(r);
  while (res.RemoteLeftOut == LeftOutUnknown && ++passes < 40);
  EXPECT_EQ(res.RemoteLeftOut, 19);
}

// The count in rowid steps agrees with the count of the joined live shadows
// for every shape of table the remote database may have.
TEST_F(RemoteReaderTest, StepCountAgreesWithTheJoin) {
  struct Case {
    const char* name;
    const char* sql;
  };
  const std::vector<Case> cases = {
      {"plain", ""},
      {"dead shadows and a stale epoch",
       "UPDATE remote_shadows SET suppressed_at='x' WHERE remote_job_id='s2'; "
       "UPDATE remote_shadows SET superseded_at='x' WHERE remote_job_id='s3'; "
       "UPDATE remote_shadows SET state_epoch=0 WHERE remote_job_id='s4'"},
      {"gaps in the rowids",
       "DELETE FROM remote_shadows WHERE rowid BETWEEN 3 AND 9; "
       "INSERT INTO remote_shadows(rowid, remote_id, remote_job_id, status, created_at, "
       "updated_at, state_epoch) VALUES (4611686018427387904, 'rA', 'far', '', 't', 'u', 1), "
       "(-5, 'rA', 'below', '', 't', 'u', 1)"},
      {"a remote listed twice, and one never listed",
       "CREATE TABLE r2 AS SELECT * FROM remotes; DROP TABLE remotes; "
       "ALTER TABLE r2 RENAME TO remotes; INSERT INTO remotes VALUES ('rA', 1); "
       "UPDATE remote_shadows SET remote_id = NULL WHERE remote_job_id='s1'; "
       "UPDATE remote_shadows SET remote_id = 'rZ' WHERE remote_job_id='s5'"},
      {"a view over the table",
       "ALTER TABLE remote_shadows RENAME TO shadow_rows; "
       "CREATE VIEW remote_shadows AS SELECT * FROM shadow_rows"},
      {"a table without rowids",
       "CREATE TABLE t2 (remote_id TEXT, remote_job_id TEXT, status TEXT, payload_json TEXT, "
       "created_at TEXT, updated_at TEXT, state_epoch INTEGER, suppressed_at TEXT, "
       "superseded_at TEXT, PRIMARY KEY (remote_id, remote_job_id)) WITHOUT ROWID; "
       "INSERT INTO t2 SELECT * FROM remote_shadows; DROP TABLE remote_shadows; "
       "ALTER TABLE t2 RENAME TO remote_shadows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir d;
    StateHome h{d.path()};
    ORVIK_ASSERT_OK(h.CreateRemoteDB());
    ORVIK_ASSERT_OK(h.AddRemote({.remote_id = "rA", .state_epoch = 1}));
    for (int i = 1; i <= 12; ++i) {
      ORVIK_ASSERT_OK(h.AddShadow({.remote_id = "rA",
                                   .remote_job_id = "s" + std::to_string(i),
                                   .created_at = testing::FixtureTime(i)}));
    }
    ORVIK_ASSERT_OK(h.ExecRemoteDB(c.sql));
    SQLite::Database db(h.remotePath(), SQLite::OPEN_READONLY);
    const std::int64_t truth =
        db.execAndGet(
              "SELECT COUNT(*) FROM remote_shadows s JOIN remotes r ON r.remote_id = "
              "s.remote_id WHERE s.suppressed_at IS NULL AND s.superseded_at IS NULL AND "
              "s.state_epoch = r.state_epoch")
            .getInt64();
    ShadowCount count{.stepRows = 2};
    auto read = LoadRemoteShadows(h.remotePath(), 1, NoDeadline, &count);
    ORVIK_ASSERT_OK(read);
    EXPECT_TRUE(count.done);
    EXPECT_FALSE(count.failed);
    EXPECT_EQ(read->LeftOut, truth - 1);
  }
}

}  // namespace
}  // namespace orvik::monitor
