// Kept event counts over real SQLite files: exact after appends at the cost
// of the new rows, corrected by a recount after any other change, and never
// shown as a number before they were measured.

#include "monitor/sources/event_counts.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fixtures/assert_ok.h"
#include "fixtures/state_home.h"
#include "monitor/sources/queries.h"

namespace orvik::monitor {
namespace {

using namespace std::chrono_literals;
using testing::StateHome;

struct Shown {
  std::int64_t count = 0;
  bool known = false;
  friend bool operator==(const Shown&, const Shown&) = default;
};
using Counts = std::map<std::string, Shown>;

std::ostream& operator<<(std::ostream& os, const Shown& s) {
  return os << (s.known ? std::to_string(s.count) : "…");
}

class EventCountsTest : public ::testing::Test {
 public:
  void SetUp() override { fresh(); }

  // A new home: jobs a (50 events) and b (30 events).
  void fresh() {
    home_.reset();
    dir_ = std::make_unique<testing::TempDir>();
    home_ = std::make_unique<StateHome>(dir_->path());
    now = {};
    ORVIK_ASSERT_OK(home().CreateJobsDB(testing::JournalMode::WAL));
    ORVIK_ASSERT_OK(home().AddJobs({testing::MakeJob("a", "running"), testing::MakeJob("b")}));
    ORVIK_ASSERT_OK(home().AddMetricEvents("a", 1, 50));
    ORVIK_ASSERT_OK(home().AddMetricEvents("b", 1, 30));
  }

  // One pass of the counter over the listed jobs, at the given time.
  Counts pass(EventCounter& counter, std::vector<std::string> listed = {"a", "b"}) {
    Counts out;
    auto db = ReadOnlyDB::OpenForReading(home().dbPath(), {.busyTimeoutMS = 1000}, NoDeadline);
    EXPECT_TRUE(db.ok());
    if (!db) return out;
    std::vector<JobSummary> jobs;
    for (auto& id : listed) {
      JobSummary job;
      job.JobID = id;
      jobs.push_back(std::move(job));
    }
    Status s = (*db)->RunInSnapshot(NoDeadline, [&](SQLite::Database&) {
      return counter.Count(**db, jobs, now, appended_.Read(**db));
    });
    EXPECT_TRUE(s.ok()) << s.error().message();
    for (const auto& j : jobs) out[j.JobID] = Shown{j.EventCount, j.EventCountKnown};
    return out;
  }

  // What a correlated count over the same jobs says.
  Counts truth(std::vector<std::string> listed = {"a", "b"}) {
    Counts out;
    SQLite::Database db(home().dbPath(), SQLite::OPEN_READONLY);
    for (auto& id : listed) {
      SQLite::Statement st(db, "SELECT COUNT(*) FROM events WHERE job_id = ?");
      st.bind(1, id);
      st.executeStep();
      out[id] = Shown{st.getColumn(0).getInt64(), true};
    }
    return out;
  }

  void exec(const std::string& sql) { ASSERT_TRUE(home().ExecJobsDB(sql).ok()) << sql; }

  std::unique_ptr<testing::TempDir> dir_;
  std::unique_ptr<StateHome> home_;
  StateHome& home() { return *home_; }
  EventCounter::Clock::time_point now{};
  // Reads what each pass appended, as the monitor does beside the counts.
  AppendedReader appended_;
};

TEST_F(EventCountsTest, FirstPassCountsAndAppendsAreExactAtOnce) {
  EventCounter counter;
  EXPECT_EQ(pass(counter), truth());
  ORVIK_ASSERT_OK(home().AddMetricEvents("a", 51, 7));
  EXPECT_EQ(pass(counter), truth());
  EXPECT_EQ(pass(counter)["a"], (Shown{57, true}));
  // A job that never had an event counts 0, and its first events count.
  exec(
      "INSERT INTO jobs(job_id,command,status,created_at,updated_at,tags_json,stdout_path,"
      "stderr_path,events_path) VALUES('c','x','queued','t','t','[]','','','')");
  EXPECT_EQ(pass(counter, {"a", "b", "c"})["c"], (Shown{0, true}));
  ORVIK_ASSERT_OK(home().AddMetricEvents("c", 1, 4));
  EXPECT_EQ(pass(counter, {"a", "b", "c"}), truth({"a", "b", "c"}));
}

// Without rowids nothing tells a quiet table from one appended to, so every
// job is caught up on every pass; the counts stay exact either way.
TEST_F(EventCountsTest, AppendsAreExactInATableWithoutRowids) {
  exec(
      "ALTER TABLE events RENAME TO old_events; "
      "CREATE TABLE events(event_id TEXT PRIMARY KEY, job_id TEXT, seq INTEGER, type TEXT, "
      "level TEXT, message TEXT, data_json TEXT, source TEXT, created_at TEXT) WITHOUT ROWID; "
      "INSERT INTO events SELECT * FROM old_events; DROP TABLE old_events; "
      "CREATE INDEX events_job_seq ON events(job_id, seq)");
  EventCounter counter;
  EXPECT_EQ(pass(counter), truth());
  for (std::int64_t from : {51, 60}) {
    ORVIK_ASSERT_OK(home().AddMetricEvents("a", from, 9));
    EXPECT_EQ(pass(counter), truth());
  }
  EXPECT_EQ(pass(counter)["a"], (Shown{68, true}));
}

TEST_F(EventCountsTest, OtherChangesAreCorrectedByARecount) {
  struct Case {
    const char* name;
    const char* sql;
    // A signal (lowest or highest seq moved) shows the change within
    // seconds; otherwise the periodic recount finds it.
    bool atOnce;
  };
  const Case cases[] = {
      {"oldest rows deleted", "DELETE FROM events WHERE job_id='a' AND seq <= 10", true},
      {"newest rows deleted", "DELETE FROM events WHERE job_id='a' AND seq > 45", true},
      {"rows deleted from the middle",
       "DELETE FROM events WHERE job_id='a' AND seq BETWEEN 20 AND 29", false},
      {"events replaced by fewer",
       "DELETE FROM events WHERE job_id='b'; "
       "INSERT INTO events(event_id,job_id,seq,type,level,data_json,source,created_at) "
       "VALUES('r1','b',1,'metric','info','{}','w','t'),('r2','b',2,'metric','info','{}','w','t')",
       true},
      {"rows rewritten in place",
       "UPDATE events SET job_id='b', seq=seq+1000 WHERE job_id='a' "
       "AND seq BETWEEN 5 AND 9",
       false},
      {"a row without a seq",
       "INSERT INTO events(event_id,job_id,seq,type,level,data_json,source,"
       "created_at) VALUES('n1','a',NULL,'metric','info','{}','w','t')",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    EventCounter counter;
    ASSERT_EQ(pass(counter), truth());
    exec(c.sql);
    if (c.atOnce) {
      now += EventCountOptions{}.signalEvery;
      EXPECT_EQ(pass(counter), truth());
    } else {
      Counts before = pass(counter);
      EXPECT_TRUE(before["a"].known) << "a measured count stays shown until the recount";
    }
    now += EventCountOptions{}.reverifyAfter;
    EXPECT_EQ(pass(counter), truth());
    // Appends after the correction count from the corrected point.
    ORVIK_ASSERT_OK(home().AddMetricEvents("a", 5000, 3));
    EXPECT_EQ(pass(counter), truth());
  }
}

TEST_F(EventCountsTest, ReplacedFileAndReturningJobAreCountedAfresh) {
  EventCounter counter;
  ASSERT_EQ(pass(counter), truth());

  // The job leaves the list, its events are replaced, and it comes back.
  pass(counter, {"b"});
  exec("DELETE FROM events WHERE job_id='a'");
  ORVIK_ASSERT_OK(home().AddMetricEvents("a", 100, 5));
  EXPECT_EQ(pass(counter), truth());

  // A new file under the same name with other counts, same highest seqs.
  {
    testing::TempDir other;
    StateHome h2{other.path()};
    ORVIK_ASSERT_OK(h2.CreateJobsDB());
    ORVIK_ASSERT_OK(h2.AddMetricEvents("a", 104, 1));
    ORVIK_ASSERT_OK(h2.AddMetricEvents("b", 30, 1));
    ASSERT_EQ(std::rename(h2.dbPath().c_str(), home().dbPath().c_str()), 0);
  }
  std::remove((home().dbPath() + "-wal").c_str());
  std::remove((home().dbPath() + "-shm").c_str());
  EXPECT_EQ(pass(counter), (Counts{{"a", {1, true}}, {"b", {1, true}}}));
}

// A counter that takes one recount step of 8 rows per pass, run until both
// jobs show a count (at most limit passes); between(n) runs after pass n.
std::pair<Counts, int> passUntilKnown(EventCountsTest& t, int limit,
                                      const std::function<void(int)>& between = {}) {
  EventCountOptions slow;
  slow.recountBudget = 0ms;
  slow.chunkRows = 8;
  EventCounter counter(slow);
  int passes = 0;
  Counts shown;
  do {
    shown = t.pass(counter);
    ++passes;
    if (between) between(passes);
  } while ((!shown["a"].known || !shown["b"].known) && passes < limit);
  return {shown, passes};
}

TEST_F(EventCountsTest, LongHistoryIsUnknownUntilCountedInSteps) {
  // Every pass advances the scan by one step and shows no number until the
  // scan is done.
  auto [shown, passes] = passUntilKnown(*this, 100, [&](int n) {
    // Appends during the scan are included when it ends.
    if (n == 2) ORVIK_ASSERT_OK(home().AddMetricEvents("a", 51, 3));
  });
  EXPECT_GT(passes, 3);
  EXPECT_EQ(shown, truth());
}

TEST_F(EventCountsTest, UnknownCountIsNeverShownAsANumber) {
  EventCountOptions slow;
  slow.recountBudget = 0ms;
  slow.chunkRows = 8;
  EventCounter counter(slow);
  const Counts first = pass(counter);
  EXPECT_EQ(first.at("a"), (Shown{0, false}));
}

TEST_F(EventCountsTest, RecountCrossesGapsAndExtremeSeqsInFewSteps) {
  exec(
      "INSERT INTO events(event_id,job_id,seq,type,level,data_json,source,created_at) VALUES "
      "('g1','a',1000000000000,'metric','info','{}','w','t'),"
      "('g2','a',9223372036854775807,'metric','info','{}','w','t'),"
      "('g3','b',-9223372036854775807,'metric','info','{}','w','t')");
  auto [shown, passes] = passUntilKnown(*this, 200);
  EXPECT_LT(passes, 60);
  EXPECT_EQ(shown, truth());
}

// The periodic check of known counts takes only its share of a core,
// earned by the passing time: a history whose recount costs many times what
// one pass earns is checked a step at a time, the measured count shown
// meanwhile, and the check still ends. Counts never taken are not held back.
TEST_F(EventCountsTest, PeriodicCheckIsSpreadOverPasses) {
  std::chrono::nanoseconds cpu{0};
  EventCountOptions options;
  options.chunkRows = 8;
  options.recountBudget = 2ms;
  options.reverifyShare = 0.004;                    // 1 ms per 250 ms pass
  options.cpuTime = [&cpu] { return cpu += 1ms; };  // each step costs 1 ms
  EventCounter counter(options);
  int passes = 0;
  Counts shown;
  do {
    shown = pass(counter);
    now += 250ms;
  } while (shown != truth() && ++passes < 40);
  ASSERT_EQ(shown, truth());
  EXPECT_LT(passes, 10) << "a first count takes the whole budget of each pass";

  // Rows deleted from the middle: no signal shows it.
  exec("DELETE FROM events WHERE job_id='a' AND seq BETWEEN 20 AND 29");
  const Counts measured = pass(counter);
  now += options.reverifyAfter;
  passes = 0;
  while ((shown = pass(counter)) != truth() && passes < 100) {
    EXPECT_EQ(shown, measured) << "the measured counts stay shown during the check";
    now += 250ms;
    ++passes;
  }
  EXPECT_EQ(shown, truth());
  // About a dozen steps of 1 ms, one earned per pass.
  EXPECT_GT(passes, 5);
  EXPECT_LT(passes, 30);
}

// Bursts of appends above appendedRowsRead take the path that catches up
// every job; smaller ones catch up only the jobs they were appended to.
class RandomChangesTest : public EventCountsTest,
                          public ::testing::WithParamInterface<std::int64_t> {};

TEST_P(RandomChangesTest, MatchTheCorrelatedCount) {
  std::mt19937 rng(7);
  EventCountOptions options;
  options.appendedRowsRead = GetParam();
  EventCounter counter(options);
  ASSERT_EQ(pass(counter), truth());
  std::map<std::string, std::int64_t> next = {{"a", 51}, {"b", 31}};
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const int what = static_cast<int>(rng() % 10);
    const std::string job = rng() % 2 ? "a" : "b";
    if (what < 7) {
      const auto n = static_cast<std::int64_t>(rng() % 20);
      ORVIK_ASSERT_OK(home().AddMetricEvents(job, next[job], n));
      next[job] += n;
      EXPECT_EQ(pass(counter), truth()) << "appends alone must be counted exactly";
      continue;
    }
    const std::int64_t at = static_cast<std::int64_t>(rng() % 60);
    if (what == 7) {
      exec("DELETE FROM events WHERE job_id='" + job + "' AND seq BETWEEN " + std::to_string(at) +
           " AND " + std::to_string(at + 4));
    } else if (what == 8) {
      exec("DELETE FROM events WHERE job_id='" + job + "' AND seq < " + std::to_string(at));
    } else {
      // The job's events replaced by a few new ones, numbered from 1.
      const auto n = static_cast<std::int64_t>(rng() % 5);
      exec("DELETE FROM events WHERE job_id='" + job + "'");
      ORVIK_ASSERT_OK(home().AddMetricEvents(job, 1, n));
      next[job] = n + 1;
    }
    pass(counter);
    now += EventCountOptions{}.reverifyAfter;
    EXPECT_EQ(pass(counter), truth()) << "a recount must correct any other change";
  }
}

INSTANTIATE_TEST_SUITE_P(AppendedRowsRead, RandomChangesTest,
                         ::testing::Values(EventCountOptions{}.appendedRowsRead, 3));

}  // namespace
}  // namespace orvik::monitor
