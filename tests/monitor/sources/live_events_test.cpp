// What the newest events of running jobs say, read on every pass for every
// running job: values, pace, the kept read that costs nothing while a job
// writes nothing, and the bounded look for a progress further back.

#include "monitor/sources/live_events.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/assert_ok.h"
#include "fixtures/state_home.h"

namespace orvik::monitor {
namespace {

using namespace std::chrono_literals;
using testing::StateHome;

// Each test gets its own temporary home, and SetUp creates the jobs database in it before any rows
// are added. pass() then reads that database the way the monitor does on each pass.
class LiveEventsTest : public ::testing::Test {
 protected:
  void SetUp() override { ORVIK_ASSERT_OK(home.CreateJobsDB()); }

  // One pass of the reader over the jobs of the given statuses, by id.
  std::map<std::string, JobSummary> pass(LiveReader& reader,
                                         const std::map<std::string, std::string>& listed) {
    // The database is opened read-only with a 1000 ms busy timeout. A failed open is recorded as a
    // test failure, and the pass then returns no jobs.
    auto db = ReadOnlyDB::OpenForReading(home.dbPath(), {.busyTimeoutMS = 1000}, NoDeadline);
    EXPECT_TRUE(db.ok());
    if (!db) return {};
    std::vector<JobSummary> jobs;
    // Iterating the std::map hands the reader its jobs in id order. Only id and status are filled
    // in, as a job listing would give them.
    for (const auto& [id, status] : listed) {
      JobSummary job;
      job.JobID = id;
      job.Status = status;
      jobs.push_back(std::move(job));
    }
    // Both readers run inside one snapshot, so they see the same state of the database. appended_
    // is read first, since its result is an argument to Read.
    Status s = (*db)->RunInSnapshot(NoDeadline, [&](SQLite::Database&) {
      reader.Read(**db, jobs, appended_.Read(**db));
      return Status();
    });
    EXPECT_TRUE(s.ok()) << s.error().message();
    std::map<std::string, JobSummary> out;
    // The results are keyed by id again so tests can look a job up by name. A job the reader gave
    // nothing shows an empty Live.
    for (JobSummary& j : jobs) out[j.JobID] = std::move(j);
    return out;
  }

  // A metric event at seq whose stamp is `at` seconds after the fixture base.
  static testing::EventRow metricAt(const std::string& job, std::int64_t seq, std::int64_t at,
                                    const std::string& data) {
    // MakeEvent's own stamp is replaced so that the pace of "_step" is worked out from known
    // seconds.
    testing::EventRow ev = testing::MakeEvent(job, seq, "metric", data);
    ev.created_at = testing::FixtureTime(at);
    return ev;
  }

  testing::TempDir dir;
  StateHome home{dir.path()};
  // Reads what each pass appended, as the monitor does beside the reader.
  AppendedReader appended_;
};

// LiveValue pairs a value with the seq of the event it came from, as every expected value in these
// tests shows. The "prog" rows give the percent by current over total. At seq 3 that is 90 of 100,
// so 90. The seq 4 progress carries no numbers and changes nothing. "fit" has no progress event,
// so it has no percent at all.
TEST_F(LiveEventsTest, NewestValuesOfEveryRunningJob) {
  ORVIK_ASSERT_OK(
      home.AddJobs({testing::MakeJob("prog", "running"), testing::MakeJob("pct", "running"),
                    testing::MakeJob("fit", "running"), testing::MakeJob("done", "completed"),
                    testing::MakeJob("quiet", "running")}));
  ORVIK_ASSERT_OK(home.AddEvents({
      testing::MakeEvent("prog", 1, "progress", R"({"current":10,"total":100})"),
      testing::MakeEvent("prog", 2, "log", R"({"line":"hello"})"),
      testing::MakeEvent("prog", 3, "progress", R"({"current":90,"total":100})"),
      testing::MakeEvent("prog", 4, "progress", R"({"note":"no numbers"})"),
      testing::MakeEvent("pct", 1, "progress", R"({"percent":42.5})"),
      metricAt("fit", 1, 0, R"({"_step":100,"loss":0.9,"acc":0.1})"),
      metricAt("fit", 2, 10, R"({"_step":150,"loss":0.7})"),
      metricAt("fit", 3, 20, R"({"_step":200,"loss":"not a number","stage":"train"})"),
      testing::MakeEvent("done", 1, "progress", R"({"percent":100})"),
  }));
  LiveReader reader;
  auto jobs = pass(reader, {{"prog", "running"},
                            {"pct", "running"},
                            {"fit", "running"},
                            {"done", "completed"},
                            {"quiet", "running"}});

  struct Want {
    std::string job;
    std::optional<LiveValue> percent;
    std::optional<double> current, total, step, rate;
  };
  // For "fit", the rate is (200 − 100) steps over (20 − 0) s, which is 5.
  const std::vector<Want> table = {
      // No "_step": the pace of "current", 80 in 2 s.
      {"prog", LiveValue{90, 3}, 90, 100, std::nullopt, 40},
      {"pct", LiveValue{42.5, 1}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      // 100 steps in 20 s.
      {"fit", std::nullopt, std::nullopt, std::nullopt, 200, 5},
  };
  for (const Want& w : table) {
    SCOPED_TRACE(w.job);
    ASSERT_TRUE(jobs[w.job].Live);
    const JobLive& live = *jobs[w.job].Live;
    EXPECT_EQ(live.Percent, w.percent);
    EXPECT_EQ(live.Current, w.current);
    EXPECT_EQ(live.Total, w.total);
    EXPECT_EQ(live.Step, w.step);
    EXPECT_EQ(live.Rate, w.rate);
  }
  // "loss" keeps 0.7 from seq 2 because its seq 3 value is text. "acc" is absent from the two
  // newer events and keeps its seq 1 value. MetricAt still follows the newest metric event, at 20
  // s, even though that event's loss was not a number.
  const JobLive& fit = *jobs["fit"].Live;
  ASSERT_NE(fit.metric("loss"), nullptr);
  EXPECT_EQ(*fit.metric("loss"), (LiveValue{0.7, 2})) << "text is not a value";
  EXPECT_EQ(*fit.metric("acc"), (LiveValue{0.1, 1}));
  EXPECT_EQ(fit.metric("stage"), nullptr);
  EXPECT_EQ(fit.MetricAt, testing::FixtureTimePoint(20));
  // DoneAt counts from the stamp of the seq 3 progress: (100 − 90) / 40 is 0.25 s after it.
  EXPECT_EQ(jobs["prog"].Live->DoneAt, testing::FixtureTimePoint(3) + 250ms)
      << "10 left at 40 a second";
  EXPECT_FALSE(jobs["done"].Live) << "only running jobs are read";
  EXPECT_FALSE(jobs["quiet"].Live) << "no events";
}

TEST_F(LiveEventsTest, ReadsOnlyWhatWasWrittenSinceTheLastPass) {
  ORVIK_ASSERT_OK(
      home.AddJobs({testing::MakeJob("a", "running"), testing::MakeJob("b", "running")}));
  ORVIK_ASSERT_OK(home.AddEvents({
      testing::MakeEvent("a", 1, "progress", R"({"percent":10})"),
      testing::MakeEvent("b", 1, "progress", R"({"percent":50})"),
  }));
  LiveReader reader;
  // After this pass, the reader holds seq 1 as the newest seq read for each of a and b.
  auto first = pass(reader, {{"a", "running"}, {"b", "running"}});

  // A row rewritten in place under a seq already read is not read again:
  // the pass asks only for seqs above the newest it has.
  ORVIK_ASSERT_OK(home.ExecJobsDB("UPDATE events SET data_json = '{\"percent\":99}'"));
  ORVIK_ASSERT_OK(home.AddEvents({testing::MakeEvent("a", 2, "progress", R"({"percent":20})")}));
  auto second = pass(reader, {{"a", "running"}, {"b", "running"}});
  // No row of b has a seq above 1, so b's record from the first pass is kept and the rewritten
  // percent 99 is never seen. a's new seq 2 is above its newest, so it is read.
  EXPECT_EQ(second["b"].Live.get(), first["b"].Live.get()) << "the same record, not a new one";
  EXPECT_EQ(second["a"].Live->Percent, (LiveValue{20, 2}));

  // A job that stops running is read one last time (what it wrote as it
  // ended), then forgotten, and read afresh when it runs again.
  ORVIK_ASSERT_OK(home.AddEvents({testing::MakeEvent("b", 2, "log", "{}")}));
  ORVIK_ASSERT_OK(
      home.ExecJobsDB("UPDATE events SET data_json = '{\"percent\":77}' "
                      "WHERE job_id = 'b' AND seq = 1"));
  // b ends, and this pass reads only b's seq 2, which is the log row. Seq 1 now says 77, but it is
  // not above the seq already read, so the percent stays 50 from seq 1.
  auto ended = pass(reader, {{"a", "running"}, {"b", "completed"}});
  ASSERT_TRUE(ended["b"].Live);
  EXPECT_EQ(ended["b"].Live->Percent, (LiveValue{50, 1})) << "only rows after the last read";
  // b is still completed and has nothing kept, so this pass gives it no Live at all.
  EXPECT_FALSE(pass(reader, {{"a", "running"}, {"b", "completed"}})["b"].Live);
  // Running again, b is read from nothing, so its rewritten seq 1 now gives 77.
  auto back = pass(reader, {{"a", "running"}, {"b", "running"}});
  EXPECT_EQ(back["b"].Live->Percent, (LiveValue{77, 1}));
}

TEST_F(LiveEventsTest, ProgressBelowTheNewestRowsIsLookedForWithinABound) {
  ORVIK_ASSERT_OK(
      home.AddJobs({testing::MakeJob("near", "running"), testing::MakeJob("far", "running"),
                    testing::MakeJob("skipped", "running")}));
  std::vector<testing::EventRow> rows = {
      testing::MakeEvent("near", 1, "progress", R"({"percent":30})"),
      testing::MakeEvent("far", 1, "progress", R"({"percent":70})"),
      testing::MakeEvent("skipped", 1, "progress", R"({"percent":5})"),
  };
  // These filler rows, as the expectations show, give no percent. So each job's only progress
  // stays at seq 1, under 19, 39 or 3 newer rows.
  for (int seq = 2; seq <= 20; ++seq) rows.push_back(testing::MakeEvent("near", seq));
  for (int seq = 2; seq <= 40; ++seq) rows.push_back(testing::MakeEvent("far", seq));
  for (int seq = 2; seq <= 4; ++seq) rows.push_back(testing::MakeEvent("skipped", seq));
  ORVIK_ASSERT_OK(home.AddEvents(rows));

  // Each pass reads at most 4 new rows per job and looks back at most 20 rows for a progress.
  // "near" has 20 rows in all, so its progress is within reach. "far" has 40, which puts its
  // progress out of reach. All 4 of "skipped"'s rows fit in the first pass.
  LiveReader reader(LiveOptions{.rowsPerPass = 4, .progressLookback = 20});
  const std::map<std::string, std::string> listed = {
      {"near", "running"}, {"far", "running"}, {"skipped", "running"}};
  auto jobs = pass(reader, listed);
  EXPECT_EQ(jobs["near"].Live->Percent, (LiveValue{30, 1}));
  EXPECT_FALSE(jobs["far"].Live->Percent) << "past the bound, never a scan of the history";

  // More new rows than one pass reads: a progress among those passed over
  // is newer than the one known.
  std::vector<testing::EventRow> more = {
      testing::MakeEvent("skipped", 5, "progress", R"({"percent":60})")};
  for (int seq = 6; seq <= 12; ++seq) more.push_back(testing::MakeEvent("skipped", seq));
  ORVIK_ASSERT_OK(home.AddEvents(more));
  // Eight new rows, seqs 5 to 12, are more than the 4 a pass reads. The progress at seq 5 is among
  // the rows passed over, yet it still replaces the percent known from seq 1.
  EXPECT_EQ(pass(reader, listed)["skipped"].Live->Percent, (LiveValue{60, 5}));
}

TEST(PaceWindowTest, RateOverTheLastMinuteOfWriting) {
  const auto t0 = testing::FixtureTimePoint(0);
  struct Case {
    const char* name;
    std::vector<std::pair<int, double>> samples;  // seconds, value
    std::optional<double> rate;
  };
  // "steady" is 40 over 20 s, which is 2. With every sample, the third case would be 1120 over 160
  // s, which is 7. Keeping only 100 s to 160 s gives 120 over 60 s, which is 2. A zero span or a
  // falling value gives no rate. In the last case, 6 is 60 over the 10 s from 10 to 20, with the
  // stamp-5 sample not widening the span.
  const std::vector<Case> table = {
      {"one sample", {{0, 5}}, std::nullopt},
      {"steady", {{0, 0}, {10, 20}, {20, 40}}, 2},
      {"older than a minute left out", {{0, 0}, {100, 1000}, {130, 1060}, {160, 1120}}, 2},
      {"same time", {{5, 1}, {5, 9}}, std::nullopt},
      {"went back", {{0, 50}, {10, 3}}, std::nullopt},
      {"stamp out of order counts with the newest", {{10, 0}, {5, 30}, {20, 60}}, 6},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    PaceWindow w;
    // Samples are added in list order, which in the last case is not stamp order.
    for (const auto& [at, x] : c.samples) w.Add(t0 + std::chrono::seconds(at), x);
    EXPECT_EQ(w.Rate(), c.rate);
  }
}

TEST(PaceWindowTest, DoneAtFromPositionEndAndRate) {
  const auto t0 = testing::FixtureTimePoint(0);
  // (100 − 40) / 2.0 is 30 s after t0. The last case would be 1e12 / 1e-3, which is 1e15 s away,
  // and gives no time.
  EXPECT_EQ(DoneAt(t0, 40, 100, 2.0), t0 + 30s);
  EXPECT_EQ(DoneAt(t0, 100, 100, 2.0), std::nullopt) << "there already";
  EXPECT_EQ(DoneAt(t0, 40, 100, 0.0), std::nullopt) << "not moving";
  EXPECT_EQ(DoneAt(t0, 40, 100, std::nullopt), std::nullopt);
  EXPECT_EQ(DoneAt(t0, 0, 1e12, 1e-3), std::nullopt) << "beyond any use";
}

}  // namespace
}  // namespace orvik::monitor
