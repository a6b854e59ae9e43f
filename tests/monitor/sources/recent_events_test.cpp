// The newest event times of running jobs, read with the job list.

#include "monitor/sources/recent_events.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "fixtures/assert_ok.h"
#include "fixtures/state_home.h"
#include "monitor/sources/querier.h"

namespace orvik::monitor {
namespace {

using namespace std::chrono_literals;
using testing::StateHome;
using Times = std::vector<std::chrono::system_clock::time_point>;

// Each test gets a fresh temporary state home whose jobs database is created in SetUp, adds its
// own rows, and reads them back through a Querier.
class RecentEventsTest : public ::testing::Test {
 protected:
  // The assertion ends the test if the database cannot be created, so every test body can count on
  // the tables being there.
  void SetUp() override { ORVIK_ASSERT_OK(home.CreateJobsDB()); }

  // The jobs of one job load, by id: a fresh run's first, or the next of q.
  std::map<std::string, JobSummary> load() {
    // A new Querier has kept nothing from earlier passes, so this is always a first pass.
    Querier q(home.config());
    return load(q);
  }
  // The job step alone, loadJobs, is run here, not a whole Refresh.
  std::map<std::string, JobSummary> load(Querier& q) {
    auto db = q.open(NoDeadline);
    EXPECT_TRUE(db.ok());
    RefreshResult res;
    // If open fails, the failure is already recorded and an empty map comes back. The tests'
    // operator[] lookups then yield default JobSummary values with no times.
    if (!db.ok()) return {};
    Status s = q.loadJobs(NoDeadline, **db, res);
    EXPECT_TRUE(s.ok()) << s.error().message();
    std::map<std::string, JobSummary> out;
    // The map is keyed by JobID, so a repeated id would keep only the last summary.
    for (const JobSummary& j : res.Jobs) out[j.JobID] = j;
    return out;
  }

  testing::TempDir dir;
  StateHome home{dir.path()};
};

TEST_F(RecentEventsTest, NewestTimesOfRunningJobsOnly) {
  ORVIK_ASSERT_OK(
      home.AddJobs({testing::MakeJob("run", "running"), testing::MakeJob("done", "completed"),
                    testing::MakeJob("quiet", "running"), testing::MakeJob("odd", "running")}));
  std::vector<testing::EventRow> rows;
  // Twelve events give "run" more rows than the sample reads; the expected loop below counts down
  // from 12.
  for (int seq = 1; seq <= 12; ++seq) rows.push_back(testing::MakeEvent("run", seq));
  for (int seq = 1; seq <= 3; ++seq) rows.push_back(testing::MakeEvent("done", seq));
  // Stamps that are not times are left out; the rest keep their seq order.
  for (int seq = 1; seq <= 4; ++seq) rows.push_back(testing::MakeEvent("odd", seq));
  // The last row pushed is "odd" seq 4 and the third from last is seq 2. Only seq 3 and seq 1 keep
  // valid stamps, hence {3, 1}, newest first.
  rows[rows.size() - 1].created_at = "yesterday";
  // 5000 digits do not parse as a time, even though every character is a digit.
  rows[rows.size() - 3].created_at = std::string(5000, '9');
  ORVIK_ASSERT_OK(home.AddEvents(rows));

  auto jobs = load();
  Times want;
  // Newest first, from seq 12 down through seq 13 - recentEventSample. With a sample of 5 that
  // gives 12, 11, 10, 9, 8.
  for (int seq = 12; seq > 12 - recentEventSample; --seq)
    want.push_back(testing::FixtureTimePoint(seq));
  EXPECT_EQ(jobs["run"].RecentEventTimes, want);
  EXPECT_TRUE(jobs["done"].RecentEventTimes.empty()) << "only running jobs are read";
  EXPECT_TRUE(jobs["quiet"].RecentEventTimes.empty()) << "no events";
  EXPECT_EQ(jobs["odd"].RecentEventTimes,
            (Times{testing::FixtureTimePoint(3), testing::FixtureTimePoint(1)}));
}

// From pass to pass: a job that writes gets its newest stamps from the rows
// it wrote (of any type), the rest from what was kept; a job that writes
// nothing has its stamps read again, so a stamp changed in place is seen.
TEST_F(RecentEventsTest, StampsFollowTheJobFromPassToPass) {
  ORVIK_ASSERT_OK(
      home.AddJobs({testing::MakeJob("busy", "running"), testing::MakeJob("quiet", "running")}));
  std::vector<testing::EventRow> rows;
  for (int seq = 1; seq <= 12; ++seq) rows.push_back(testing::MakeEvent("busy", seq));
  for (int seq = 1; seq <= 3; ++seq) rows.push_back(testing::MakeEvent("quiet", seq));
  ORVIK_ASSERT_OK(home.AddEvents(rows));
  Querier q(home.config());
  // Every pass reuses the same q, so whatever the querier keeps from one pass is there for the
  // next.
  const auto pass = [&] {
    std::map<std::string, Times> out;
    for (const auto& [id, job] : load(q)) out[id] = job.RecentEventTimes;
    return out;
  };
  // newest(from, count) lists count sequence times, counting down from from. For example newest(3,
  // 3) gives 3, 2, 1.
  const auto newest = [](int from, int count) {
    Times t;
    for (int seq = from; seq > from - count; --seq) t.push_back(testing::FixtureTimePoint(seq));
    return t;
  };
  auto first = pass();
  EXPECT_EQ(first["busy"], newest(12, recentEventSample));
  EXPECT_EQ(first["quiet"], newest(3, 3));

  // Seq 14 has type "log" and still counts toward the newest stamps.
  testing::EventRow log = testing::MakeEvent("busy", 14, "log");
  ORVIK_ASSERT_OK(home.AddEvents({testing::MakeEvent("busy", 13), log}));
  // Only the stamp of "quiet" seq 3 is rewritten. No row is added for that job, so only a fresh
  // read can see the change.
  ORVIK_ASSERT_OK(home.ExecJobsDB("UPDATE events SET created_at = '" + testing::FixtureTime(100) +
                                  "' WHERE job_id = 'quiet' AND seq = 3"));
  auto second = pass();
  // Seqs 14 and 13 come from the new rows, and the rest of the sample is taken from seq 12 down
  // out of what was kept.
  EXPECT_EQ(second["busy"], newest(14, recentEventSample)) << "new rows first, then the kept";
  // The rewritten stamp stays in seq 3's place at the front, because order follows seq, not the
  // stamp value.
  EXPECT_EQ(second["quiet"], (Times{testing::FixtureTimePoint(100), testing::FixtureTimePoint(2),
                                    testing::FixtureTimePoint(1)}))
      << "a stamp changed in place";
}

TEST_F(RecentEventsTest, AnEventsTableWithoutStampsLeavesTimesUnknown) {
  ORVIK_ASSERT_OK(home.AddJob(testing::MakeJob("run", "running")));
  // The table is rebuilt without created_at, so the stamp query cannot run, while the job list
  // still can.
  ORVIK_ASSERT_OK(
      home.ExecJobsDB("DROP TABLE events; CREATE TABLE events (job_id TEXT, seq INTEGER);"
                      "INSERT INTO events VALUES ('run', 1), ('run', 2);"));
  auto jobs = load();
  ASSERT_EQ(jobs.count("run"), 1u) << "the job list is still read";
  EXPECT_TRUE(jobs["run"].RecentEventTimes.empty());
}

// Sets the file's modification time to the fixture time plus seconds.
void touchAt(const std::string& path, std::int64_t seconds) {
  // Appending creates the file if needed before its times are set.
  std::ofstream(path, std::ios::app) << "line\n";
  const auto at = testing::FixtureTimePoint(seconds).time_since_epoch();
  // The first entry is the access time and the second the modification time. Both are set to the
  // same whole second.
  const timespec times[2] = {
      {static_cast<time_t>(std::chrono::duration_cast<std::chrono::seconds>(at).count()), 0},
      {static_cast<time_t>(std::chrono::duration_cast<std::chrono::seconds>(at).count()), 0}};
  // Flags 0 follows symlinks. A failed ASSERT here returns only from touchAt, though the failure
  // is still recorded.
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

TEST_F(RecentEventsTest, LogWriteTimesOfRunningJobsByStat) {
  testing::JobRow both = testing::MakeJob("both", "running");
  // A relative path is resolved against the state home, dir.path().
  both.stdout_path = "logs/both.out";  // taken against the state home
  both.stderr_path = dir.path() + "/both.err";
  testing::JobRow one = testing::MakeJob("one", "running");
  one.stdout_path = "logs/one.out";
  // This file is never created, so only one.out can count for "one".
  one.stderr_path = "logs/missing.err";
  testing::JobRow dirLog = testing::MakeJob("dir", "running");
  dirLog.stdout_path = "logs";
  testing::JobRow done = testing::MakeJob("done", "completed");
  // The completed job points at an existing log but must still get no time.
  done.stdout_path = "logs/both.out";
  ORVIK_ASSERT_OK(home.AddJobs({both, one, dirLog, done}));
  std::filesystem::create_directories(dir.path() + "/logs");
  touchAt(dir.path() + "/logs/both.out", 50);
  touchAt(dir.path() + "/both.err", 70);
  touchAt(dir.path() + "/logs/one.out", 20);

  auto jobs = load();
  // 70 for both.err is later than 50 for logs/both.out.
  EXPECT_EQ(jobs["both"].LogWrittenAt, testing::FixtureTimePoint(70)) << "the later of the two";
  EXPECT_EQ(jobs["one"].LogWrittenAt, testing::FixtureTimePoint(20))
      << "a missing log tells nothing";
  EXPECT_EQ(jobs["dir"].LogWrittenAt, std::nullopt) << "not a regular file";
  EXPECT_EQ(jobs["done"].LogWrittenAt, std::nullopt) << "only running jobs";

  // The log grows: the next pass sees it.
  touchAt(dir.path() + "/logs/one.out", 90);
  // load() builds a new Querier, so this pass starts with nothing kept.
  EXPECT_EQ(load()["one"].LogWrittenAt, testing::FixtureTimePoint(90));
}

TEST_F(RecentEventsTest, ReadIsOneIndexRangeNotAScan) {
  SQLite::Database db(home.dbPath(), SQLite::OPEN_READONLY);
  // Parameter 1 is the job id and parameter 2 the row limit. The plan only needs the statement to
  // prepare, not real data.
  SQLite::Statement plan(db, std::string("EXPLAIN QUERY PLAN ") + newestStampsSQL);
  plan.bind(1, "run");
  plan.bind(2, recentEventSample);
  std::string steps;
  while (plan.executeStep()) steps += plan.getColumn(3).getString() + "\n";
  EXPECT_NE(steps.find("USING INDEX events_job_seq"), std::string::npos) << steps;
  // A "TEMP B-TREE" step would mean SQLite sorts the job's rows instead of walking the index in
  // order.
  EXPECT_EQ(steps.find("TEMP B-TREE"), std::string::npos) << "no sort of the job's events\n"
                                                          << steps;
}

}  // namespace
}  // namespace orvik::monitor
