// The job database reader: job and event loads, busy classification, the
// lazily opened connection and its life across passes.

#include "monitor/sources/querier.h"
#include "pass_helpers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "fixtures/assert_ok.h"
#include "fixtures/state_home.h"
#include "fixtures/statement_probe.h"

namespace orvik::monitor {
namespace {

using testing_ids::ample;
using testing_ids::ids;

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::FailsWith;
using ::testing::IsEmpty;
using testing::JobRow;
using testing::JournalMode;
using testing::StateHome;

// Builds a refresh request from the target job ids and each job's last seen sequence number. An
// empty map makes every target read from its first event, as the tests that pass only targets rely
// on.
RefreshRequest request(std::vector<std::string> targets, SeqMap lastSeq = {}) {
  RefreshRequest req;
  req.Targets = std::move(targets);
  req.LastSeq = std::move(lastSeq);
  return req;
}

// Every test gets its own temporary directory with a fresh jobs database, adds rows through the
// home, and then reads them through a Querier built from the home's config.
class QuerierTest : public ::testing::Test {
 protected:
  // A failed database creation stops the test here, before any Querier is built on a missing file.
  void SetUp() override { ORVIK_ASSERT_OK(home.CreateJobsDB()); }

  // Returns null after recording a non-fatal failure when open fails, so each caller checks the
  // pointer with ASSERT_TRUE before dereferencing it.
  std::shared_ptr<ReadOnlyDB> connect(Querier& q) {
    auto db = q.open(ample());
    EXPECT_TRUE(db.ok()) << db.error().message();
    return db.ok() ? *db : nullptr;
  }

  // Members are built in declaration order, so dir must stay above home: home's initializer reads
  // dir.path().
  testing::TempDir dir;
  StateHome home{dir.path()};
};

// Running and orphaned jobs come first, newest update first. Completed and failed jobs follow in
// the same order, with ties on updated_at broken by the newer created_at. So done-new, updated at
// 12:00, still comes after run-old at 09:00, and done-tie (created 08:30) comes before done-old
// (created 08:00).
TEST_F(QuerierTest, JobsComeActiveFirstThenNewestFirst) {
  auto job = [](std::string id, std::string status, std::string updated, std::string created) {
    JobRow r = testing::MakeJob(std::move(id), std::move(status));
    r.updated_at = std::move(updated);
    r.created_at = std::move(created);
    return r;
  };
  ORVIK_ASSERT_OK(home.AddJobs({
      job("done-old", "completed", "2024-01-01T09:00:00Z", "2024-01-01T08:00:00Z"),
      job("run-old", "running", "2024-01-01T09:00:00Z", "2024-01-01T08:00:00Z"),
      job("done-new", "completed", "2024-01-01T12:00:00Z", "2024-01-01T08:00:00Z"),
      job("orphan", "orphaned", "2024-01-01T10:00:00Z", "2024-01-01T08:00:00Z"),
      job("done-tie", "completed", "2024-01-01T09:00:00Z", "2024-01-01T08:30:00Z"),
      job("run-new", "running", "2024-01-01T11:00:00Z", "2024-01-01T08:00:00Z"),
  }));
  // A limit of 100 is above the six rows and returns them all. A limit of 4 shows that the limit
  // applies after ordering: it keeps run-new, orphan, run-old and done-new.
  for (std::int64_t limit : {100, 4}) {
    SCOPED_TRACE(limit);
    Config cfg = home.config();
    cfg.JobLimit = limit;
    Querier q(cfg);
    auto db = connect(q);
    ASSERT_TRUE(db);
    RefreshResult res;
    ORVIK_ASSERT_OK(q.loadJobs(ample(), *db, res));
    EXPECT_TRUE(res.JobsOK);
    std::vector<std::string> want = {"run-new",  "orphan",   "run-old",
                                     "done-new", "done-tie", "done-old"};
    // Trims the expected list to min(limit, 6), which is 4 or 6 here.
    want.resize(static_cast<std::size_t>(std::min<std::int64_t>(limit, 6)));
    EXPECT_THAT(ids(res.Jobs), ElementsAreArray(want));
  }
}

// The name keeps its surrounding spaces, a NULL name becomes an empty Name, and EventCount counts
// only the job's own events: 7, not the 3 written under "other".
TEST_F(QuerierTest, JobRowBecomesSummary) {
  JobRow full = testing::MakeJob("full", "failed");
  full.name = "  train  ";
  full.command = "python train.py --lr 0.1";
  full.pid = 4242;
  full.worker_pid = 4243;
  full.stop_requested_at = "2024-01-01T10:30:00Z";
  full.exit_code = 2;
  full.started_at = "2024-01-01T10:00:01Z";
  full.ended_at = "2024-01-01T10:40:00Z";
  full.tags_json = R"(["a","b"])";
  full.notes = "n";
  full.run_json = R"({"git":{"sha":"abc"}})";
  full.stdout_path = "logs/full.out";
  full.stderr_path = "/abs/full.err";
  full.events_path = "events/full.jsonl";
  JobRow sparse = testing::MakeJob("sparse");
  sparse.name = std::nullopt;
  ORVIK_ASSERT_OK(home.AddJobs({full, sparse}));
  ORVIK_ASSERT_OK(home.AddMetricEvents("full", 1, 7));
  // "other" has no job row, so its events must not leak into any job's count.
  ORVIK_ASSERT_OK(home.AddMetricEvents("other", 1, 3));

  Querier q(home.config());
  auto db = connect(q);
  ASSERT_TRUE(db);
  RefreshResult res;
  ORVIK_ASSERT_OK(q.loadJobs(ample(), *db, res));
  ASSERT_EQ(res.Jobs.size(), 2u);
  JobSummary want;
  want.JobID = "full";
  want.Name = "  train  ";
  want.Command = "python train.py --lr 0.1";
  want.Status = "failed";
  want.Pid = 4242;
  want.WorkerPid = 4243;
  want.ExitCode = 2;
  want.CreatedAt = "2024-01-01T10:00:00Z";
  want.UpdatedAt = "2024-01-01T10:00:00Z";
  want.StartedAt = "2024-01-01T10:00:01Z";
  want.EndedAt = "2024-01-01T10:40:00Z";
  want.StdoutPath = "logs/full.out";
  want.StderrPath = "/abs/full.err";
  want.EventsPath = "events/full.jsonl";
  want.Tags = {"a", "b"};
  want.EventCount = 7;
  want.Notes = "n";
  want.RunJSON = R"({"git":{"sha":"abc"}})";
  // Compares the whole summary, so any field the conversion adds or drops shows up here.
  EXPECT_EQ(res.Jobs[0], want);
  JobSummary wantSparse;
  wantSparse.JobID = "sparse";
  wantSparse.Command = "python train.py";
  wantSparse.Status = "completed";
  wantSparse.CreatedAt = "2024-01-01T10:00:00Z";
  wantSparse.UpdatedAt = "2024-01-01T10:00:00Z";
  EXPECT_EQ(res.Jobs[1], wantSparse);
}

// Only a JSON array made entirely of strings yields tags, and surrounding whitespace is accepted.
// Empty text, null, an object, a mixed array, a bare string and malformed JSON all give no tags,
// and the job is still listed.
TEST_F(QuerierTest, TagsThatAreNotTextArraysGiveNoTags) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"[]", {}},
      {"null", {}},
      {"", {}},
      {R"(["a","b"])", {"a", "b"}},
      {R"( [ "x" ] )", {"x"}},
      {R"({"a":"b"})", {}},
      {R"(["a",1])", {}},
      {R"("a")", {}},
      {"[not json", {}},
  };
  std::vector<JobRow> rows;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    JobRow r = testing::MakeJob("t" + std::to_string(i));
    r.tags_json = cases[i].first;
    // Each later case gets an earlier updated_at, so the newest-first order returns the rows in
    // case order and index i lines up with cases[i].
    r.updated_at = testing::FixtureTime(-static_cast<std::int64_t>(i));  // keeps case order
    rows.push_back(r);
  }
  ORVIK_ASSERT_OK(home.AddJobs(rows));
  Querier q(home.config());
  auto db = connect(q);
  ASSERT_TRUE(db);
  RefreshResult res;
  ORVIK_ASSERT_OK(q.loadJobs(ample(), *db, res));
  // Every row is kept: bad tag text only empties Tags. A NULL tags_json column, by contrast, drops
  // the row in the next test.
  ASSERT_EQ(res.Jobs.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(res.Jobs[i].Tags, cases[i].second) << cases[i].first;
  }
}

// A row that cannot be converted is left out and counted as a warning; the
// other jobs still show.
TEST_F(QuerierTest, UnreadableJobRowIsLeftOutAndCounted) {
  // damage nulls one column before the row is written. sql stores values a JobRow cannot hold,
  // such as text in pid or a fraction in exit_code.
  struct Case {
    std::string column;
    std::function<void(JobRow&)> damage;
    std::string sql;  // run after the rows are written
  };
  // A NULL in any of these columns, or a value of the wrong kind, makes the row unconvertible. The
  // stored text "null" in tags_json is different: it gives empty tags.
  const std::vector<Case> cases = {
      {"job_id", [](JobRow& r) { r.job_id.reset(); }, ""},
      {"command", [](JobRow& r) { r.command.reset(); }, ""},
      {"status", [](JobRow& r) { r.status.reset(); }, ""},
      {"created_at", [](JobRow& r) { r.created_at.reset(); }, ""},
      {"updated_at", [](JobRow& r) { r.updated_at.reset(); }, ""},
      {"tags_json", [](JobRow& r) { r.tags_json.reset(); }, ""},
      {"stdout_path", [](JobRow& r) { r.stdout_path.reset(); }, ""},
      {"stderr_path", [](JobRow& r) { r.stderr_path.reset(); }, ""},
      {"events_path", [](JobRow& r) { r.events_path.reset(); }, ""},
      {"pid holding text", [](JobRow&) {}, "UPDATE jobs SET pid = 'locked' WHERE job_id = 'bad'"},
      {"exit_code holding a fraction", [](JobRow&) {},
       "UPDATE jobs SET exit_code = 1.5 WHERE job_id = 'bad'"},
  };
  // Each case starts from an empty jobs table, so rows from the previous case cannot mask the
  // skip.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    ORVIK_ASSERT_OK(home.ExecJobsDB("DELETE FROM jobs"));
    // bad is running, so if it were kept it would lead the list. Its absence from the result is
    // what shows the skip.
    JobRow bad = testing::MakeJob("bad", "running");
    c.damage(bad);
    JobRow older = testing::MakeJob("older");
    // One minute earlier than the other rows, which fixes the order of the kept rows as good, then
    // older.
    older.updated_at = testing::FixtureTime(-60);
    ORVIK_ASSERT_OK(home.AddJobs({testing::MakeJob("good"), bad, older}));
    if (!c.sql.empty()) ORVIK_ASSERT_OK(home.ExecJobsDB(c.sql));
    Querier q(home.config());
    auto db = connect(q);
    ASSERT_TRUE(db);
    RefreshResult res;
    ORVIK_ASSERT_OK(q.loadJobs(ample(), *db, res));
    // A skipped row does not fail the load: JobsOK stays true and the warning count rises by
    // exactly one.
    EXPECT_TRUE(res.JobsOK);
    EXPECT_THAT(ids(res.Jobs), ElementsAre("good", "older"));
    EXPECT_EQ(res.Warnings, 1);
  }
}

// The warning of a skipped row says which job, which column and why, the
// same on every pass while the row stays as it is.
TEST_F(QuerierTest, ASkippedRowsWarningNamesTheJobColumnAndReason) {
  struct Case {
    std::function<void(JobRow&)> damage;
    std::string sql;
    Warning want;
  };
  // With job_id itself NULL the warning names no job. With text in pid, the reason quotes the
  // stored value.
  const std::vector<Case> cases = {
      {[](JobRow& r) { r.status.reset(); }, "",
       Warning{WarningSource::jobList, "bad", "status",
               "converting NULL to string is unsupported"}},
      {[](JobRow&) {}, "UPDATE jobs SET pid = 'locked' WHERE job_id = 'bad'",
       Warning{WarningSource::jobList, "bad", "pid",
               "converting \"locked\" to int64 is unsupported"}},
      {[](JobRow& r) { r.job_id.reset(); }, "",
       Warning{WarningSource::jobList, "", "job_id", "converting NULL to string is unsupported"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want.Where);
    ORVIK_ASSERT_OK(home.ExecJobsDB("DELETE FROM jobs"));
    JobRow bad = testing::MakeJob("bad", "running");
    c.damage(bad);
    ORVIK_ASSERT_OK(home.AddJobs({testing::MakeJob("good"), bad}));
    if (!c.sql.empty()) ORVIK_ASSERT_OK(home.ExecJobsDB(c.sql));
    Querier q(home.config());
    auto db = connect(q);
    ASSERT_TRUE(db);
    // Two passes on one connection. The list is rebuilt on each pass rather than appended to, so
    // each pass holds the same single warning.
    for (int pass = 0; pass < 2; ++pass) {
      RefreshResult res;
      ORVIK_ASSERT_OK(q.loadJobs(ample(), *db, res));
      EXPECT_TRUE(res.WarningsRead.jobList);
      EXPECT_EQ(res.WarningList, std::vector<Warning>{c.want}) << "pass " << pass;
      EXPECT_EQ(res.WarningsNamed, 1);
    }
  }
}

TEST_F(QuerierTest, EventsAfterLastSeqInOrder) {
  ORVIK_ASSERT_OK(home.AddMetricEvents("j1", 1, 12));
  ORVIK_ASSERT_OK(home.AddMetricEvents("j2", 1, 2));
  Querier q(home.config());
  auto db = connect(q);
  ASSERT_TRUE(db);
  // j1 has seen up to 10 of 12 events, so it gets 11 and 12. j2 has seen 2 of 2 and gets nothing,
  // and "none" has no events at all, so neither gets an entry in Events or LastSeq.
  RefreshRequest req = request({"j1", "j2", "none"}, {{"j1", 10}, {"j2", 2}});
  RefreshResult res;
  ORVIK_ASSERT_OK(q.loadEvents(ample(), *db, req, res));
  ASSERT_EQ(res.Events.size(), 1u) << "only jobs with new events get an entry";
  std::vector<std::int64_t> seqs;
  for (const Event& e : res.Events["j1"]) seqs.push_back(e.Seq);
  EXPECT_THAT(seqs, ElementsAre(11, 12));
  EXPECT_EQ(res.LastSeq, (SeqMap{{"j1", 12}}));
  // Points are keyed by job and metric name. X is the event's sequence number (11 here), and each
  // point keeps the id of the event it came from.
  const std::vector<Point>& loss = res.Points[SeriesKey{"j1", "loss"}];
  ASSERT_EQ(loss.size(), 2u);
  EXPECT_EQ(loss[0].X, 11);
  EXPECT_EQ(loss[1].EventID(), "j1-12");
}

// A NULL message reads as empty, and data that is a list, malformed or empty reads as an empty
// object. None of these is a warning or a failure, and JSON numbers arrive as doubles (2 becomes
// 2.0).
TEST_F(QuerierTest, EventRowBecomesEvent) {
  testing::EventRow full = testing::MakeEvent("j1", 1, "log", R"({"k":"v","n":2})");
  full.level = "warn";
  full.message = "hello";
  full.source = "svc";
  testing::EventRow nullMessage = testing::MakeEvent("j1", 2, "log");
  testing::EventRow listData = testing::MakeEvent("j1", 3, "log", "[1,2]");
  testing::EventRow badData = testing::MakeEvent("j1", 4, "log", "{oops");
  testing::EventRow emptyData = testing::MakeEvent("j1", 5, "log", "");
  // NaN is not standard JSON, yet the reader accepts it for a metric value.
  testing::EventRow nanData = testing::MakeEvent("j1", 6, "metric", R"({"loss":NaN,"acc":1})");
  ORVIK_ASSERT_OK(home.AddEvents({full, nullMessage, listData, badData, emptyData, nanData}));
  Querier q(home.config());
  auto db = connect(q);
  ASSERT_TRUE(db);
  RefreshRequest req = request({"j1"});
  RefreshResult res;
  ORVIK_ASSERT_OK(q.loadEvents(ample(), *db, req, res));
  const std::vector<Event>& ev = res.Events["j1"];
  ASSERT_EQ(ev.size(), 6u);
  Event want;
  want.EventID = "j1-1";
  want.JobID = "j1";
  want.Seq = 1;
  want.Type = "log";
  want.Level = "warn";
  want.Message = "hello";
  want.Data = JsonObject{{"k", "v"}, {"n", 2.0}};
  want.Source = "svc";
  want.CreatedAt = testing::FixtureTime(1);
  EXPECT_EQ(ev[0], want);
  EXPECT_EQ(ev[1].Message, "");
  EXPECT_THAT(ev[2].Data, IsEmpty());
  EXPECT_THAT(ev[3].Data, IsEmpty());
  EXPECT_THAT(ev[4].Data, IsEmpty());
  // NaN reads as NaN: a point that says the run diverged, and no warning;
  // the finite value still charts.
  ASSERT_NE(ev[5].Data.at("loss").AsNumber(), nullptr);
  EXPECT_TRUE(std::isnan(*ev[5].Data.at("loss").AsNumber()));
  EXPECT_EQ(ev[5].Data.at("acc"), JsonValue(1.0));
  EXPECT_EQ(res.Warnings, 0);
  // The NaN loss still becomes a point, with Y NaN, next to the finite acc point.
  ASSERT_EQ((res.Points[SeriesKey{"j1", "loss"}].size()), 1u);
  EXPECT_TRUE(std::isnan(res.Points[SeriesKey{"j1", "loss"}][0].Y));
  EXPECT_EQ((res.Points[SeriesKey{"j1", "acc"}].size()), 1u);
}

// A job with more new events than one batch arrives over several passes,
// the model's last sequence number advancing to what each pass brought.
TEST_F(QuerierTest, LongHistoryArrivesInBatches) {
  // Twelve thousand events read from seq 0 arrive as 5000, 5000 and 2000 points. A fourth pass
  // finds nothing new.
  ORVIK_ASSERT_OK(home.AddMetricEvents("j1", 1, 12000));
  Querier q(home.config());
  auto db = connect(q);
  ASSERT_TRUE(db);
  RefreshRequest req = request({"j1"});
  std::vector<std::size_t> points;
  for (int pass = 0; pass < 4; ++pass) {
    RefreshResult res;
    ORVIK_ASSERT_OK(q.loadEvents(ample(), *db, req, res));
    points.push_back(res.Points[SeriesKey{"j1", "loss"}].size());
    // The empty fourth pass leaves j1 out of res.LastSeq. Without the count check, operator[]
    // would insert 0 there and the next request would restart from the first event.
    if (res.LastSeq.count("j1")) req.LastSeq["j1"] = res.LastSeq["j1"];
  }
  EXPECT_THAT(points, ElementsAre(5000, 5000, 2000, 0));
  EXPECT_EQ(req.LastSeq["j1"], 12000);
}

// One unreadable event row fails the whole load, even though target "a" read cleanly first.
TEST_F(QuerierTest, UnreadableEventRowFailsTheWholeLoad) {
  struct Case {
    std::string column;
    std::function<void(testing::EventRow&)> damage;
  };
  // job_id and seq are never NULL in a row the query returns: it selects by
  // both.
  const std::vector<Case> cases = {
      {"event_id", [](testing::EventRow& r) { r.event_id.reset(); }},
      {"type", [](testing::EventRow& r) { r.type.reset(); }},
      {"level", [](testing::EventRow& r) { r.level.reset(); }},
      {"data_json", [](testing::EventRow& r) { r.data_json.reset(); }},
      {"source", [](testing::EventRow& r) { r.source.reset(); }},
      {"created_at", [](testing::EventRow& r) { r.created_at.reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    ORVIK_ASSERT_OK(home.ExecJobsDB("DELETE FROM events"));
    // The first target is fine; the second holds the bad row. Nothing of
    // either may reach the result.
    ORVIK_ASSERT_OK(home.AddMetricEvents("a", 1, 3));
    testing::EventRow bad = testing::MakeEvent("b", 1);
    c.damage(bad);
    ORVIK_ASSERT_OK(home.AddEvents({bad}));
    Querier q(home.config());
    auto db = connect(q);
    ASSERT_TRUE(db);
    RefreshRequest req = request({"a", "b"});
    RefreshResult res;
    // Preset to a non-zero count so the check below can see whether the failed load touched the
    // warnings.
    res.Warnings = 7;
    Status s = q.loadEvents(ample(), *db, req, res);
    // The error names the column, and it is not busy, so a caller that retries only busy errors
    // does not retry it.
    EXPECT_THAT(s, FailsWith(c.column));
    EXPECT_FALSE(isBusy(s));
    // Nothing from "a" is committed to the result: events, points and last sequence numbers are
    // added only when every row converts.
    EXPECT_TRUE(res.Events.empty());
    EXPECT_TRUE(res.Points.empty());
    EXPECT_TRUE(res.LastSeq.empty());
    EXPECT_EQ(res.Warnings, 7);
  }
  // A seq stored as text sorts above every number, so the query returns it
  // and the conversion refuses it.
  ORVIK_ASSERT_OK(home.ExecJobsDB("DELETE FROM events"));
  ORVIK_ASSERT_OK(home.AddEvents({testing::MakeEvent("b", 1)}));
  ORVIK_ASSERT_OK(home.ExecJobsDB("UPDATE events SET seq = 'abc'"));
  Querier q(home.config());
  auto db = connect(q);
  ASSERT_TRUE(db);
  RefreshResult res;
  // The error names seq, the column that failed to convert.
  EXPECT_THAT(q.loadEvents(ample(), *db, request({"b"}), res), FailsWith("seq"));
}

// Lock, SQLITE_BUSY, deadline and cancellation messages count as busy in any letter case.
// "database table is locked" counts too. Missing tables, unopenable or non-database files and
// conversion errors do not.
TEST(IsBusyTest, SortsLocksAndDeadlinesFromFailures) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"database is locked", true},
      {"DATABASE IS LOCKED", true},
      {"Database Is Locked (5)", true},
      {"SQLITE_BUSY: cannot commit", true},
      {"context deadline exceeded", true},
      {"context canceled", true},
      {"database table is locked", true},
      {"no such table: jobs", false},
      {"unable to open database file", false},
      {"file is not a database", false},
      {"scan column 12 (tags_json): converting NULL to string is unsupported", false},
  };
  for (const auto& [message, busy] : cases) {
    EXPECT_EQ(isBusy(Error(message)), busy) << message;
  }
  // A status with no error is never busy.
  EXPECT_FALSE(isBusy(Status()));
}

// open fails without being busy while the file is missing, and it never creates the file. Once the
// file exists, every later open returns the same shared connection.
TEST_F(QuerierTest, OpenIsRetriedUntilItSucceedsThenKept) {
  std::filesystem::remove(home.dbPath());
  Querier q(home.config());
  auto missing = q.open(ample());
  EXPECT_THAT(missing, FailsWith("unable to open database file"));
  EXPECT_FALSE(isBusy(missing.error()));
  EXPECT_FALSE(std::filesystem::exists(home.dbPath())) << "opening must not create the file";

  // A rollback-journal database, created after the Querier already failed once, so the next open
  // must retry rather than remember the failure.
  ORVIK_ASSERT_OK(home.CreateJobsDB(JournalMode::Rollback));
  auto first = q.open(ample());
  ORVIK_ASSERT_OK(first);
  auto second = q.open(ample());
  ORVIK_ASSERT_OK(second);
  // The same pointer shows that the second open reused the first connection instead of opening
  // again.
  EXPECT_EQ(first->get(), second->get());

  // Query failures leave the connection in place.
  ORVIK_ASSERT_OK(home.ExecJobsDB("DROP TABLE jobs"));
  RefreshResult res;
  // A failing query leaves the kept connection as it was, and the next open returns it again.
  EXPECT_THAT(q.loadJobs(ample(), **second, res), FailsWith("no such table: jobs"));
  auto third = q.open(ample());
  ORVIK_ASSERT_OK(third);
  EXPECT_EQ(first->get(), third->get());
}

// The kept connection follows the path: a database replaced by a rename or
// deleted is not read on through the old file.
TEST_F(QuerierTest, ReplacedOrDeletedDatabaseIsNotReadOnThroughTheOldFile) {
  ORVIK_ASSERT_OK(home.AddJob(testing::MakeJob("old")));
  Querier q(home.config());
  EXPECT_THAT(ids(q.Refresh(ample(), {}).Jobs), ElementsAre("old"));

  StateHome next(dir.Join("next"));
  ORVIK_ASSERT_OK(next.WriteFile("keep", ""));
  ORVIK_ASSERT_OK(next.CreateJobsDB());
  ORVIK_ASSERT_OK(next.AddJob(testing::MakeJob("new")));
  // The rename replaces the file at the watched path. The next Refresh must show "new" rather than
  // the rows of the file the kept connection first opened.
  std::filesystem::rename(next.dbPath(), home.dbPath());
  EXPECT_THAT(ids(q.Refresh(ample(), {}).Jobs), ElementsAre("new"));

  std::filesystem::remove(home.dbPath());
  RefreshResult gone = q.Refresh(ample(), {});
  // With the file gone, Refresh switches to fallback mode, which is not reported as stale.
  EXPECT_EQ(gone.Mode, "fallback");
  EXPECT_FALSE(gone.Stale);
}

// Close may be called twice. After it, Refresh reports a stale sqlite pass with no jobs: it
// neither reopens the database nor falls back.
TEST_F(QuerierTest, CloseIsFinalAndIdempotent) {
  ORVIK_ASSERT_OK(home.AddJob(testing::MakeJob("j1")));
  Querier q(home.config());
  EXPECT_TRUE(q.Refresh(ample(), {}).JobsOK);
  q.Close();
  q.Close();
  RefreshResult after = q.Refresh(ample(), {});
  EXPECT_TRUE(after.Stale);
  EXPECT_FALSE(after.JobsOK);
  EXPECT_EQ(after.Mode, "sqlite");
}

// Close arrives while a pass is inside a statement that would otherwise never
// end: the pass stops and nothing is used after it was freed.
TEST_F(QuerierTest, CloseDuringAPassStopsIt) {
  // The view replaces the jobs table with a recursive query that keeps producing rows while
  // in_flight() holds, and it carries every column the job load reads.
  testing::StatementProbe probe;
  ORVIK_ASSERT_OK(home.ExecJobsDB(
      "DROP TABLE jobs; CREATE VIEW jobs AS SELECT * FROM (WITH RECURSIVE c(x) AS (SELECT 1 "
      "UNION ALL SELECT x + 1 FROM c WHERE in_flight()) SELECT 'j' || x AS job_id, '' AS name, '' "
      "AS command, "
      "'completed' AS status, NULL AS pid, NULL AS worker_pid, NULL AS stop_requested_at, '' "
      "AS created_at, '' AS updated_at, NULL AS exit_code, NULL AS started_at, NULL AS "
      "ended_at, '[]' AS tags_json, NULL AS notes, NULL AS run_json, '' AS stdout_path, '' AS "
      "stderr_path, '' AS events_path FROM c)"));
  auto q = NewQuerier(home.config());
  // No deadline: only Close can end this pass, and a Close that did not
  // would leave the test hanging.
  RefreshResult res;
  // The pass runs on its own thread and writes res. The join below orders that write before the
  // checks read it.
  std::thread pass([&] { res = q->Refresh(NoDeadline, {}); });
  // Waits until the statement is actually running, so Close lands mid-statement rather than before
  // or after the pass.
  probe.WaitUntilCalled();
  q->Close();
  pass.join();
  // A pass stopped by Close reports stale and not JobsOK.
  EXPECT_TRUE(res.Stale);
  EXPECT_FALSE(res.JobsOK);
}

// A WAL database that no writer has open is read without creating anything
// beside it; once a writer runs, its changes are seen.
TEST(QuerierWALTest, ReadingLeavesTheHomeAsItWasAndSeesALaterWriter) {
  testing::TempDir dir;
  StateHome home(dir.path());
  ORVIK_ASSERT_OK(home.CreateJobsDB(JournalMode::WAL));
  ORVIK_ASSERT_OK(home.CreateRemoteDB(JournalMode::WAL));
  ORVIK_ASSERT_OK(home.AddJob(testing::MakeJob("j1", "running")));
  ORVIK_ASSERT_OK(home.AddMetricEvents("j1", 1, 5));
  ORVIK_ASSERT_OK(home.AddRemote({.remote_id = "rA"}));
  ORVIK_ASSERT_OK(home.AddShadow({.remote_id = "rA", .remote_job_id = "rj1"}));
  // A snapshot of every file in the home, taken before any read. Each pass must leave the
  // directory exactly as it was.
  auto before = testing::SnapshotDir(dir.path());
  {
    Querier q(home.config());
    RefreshRequest req = request({"j1"});
    for (int pass = 0; pass < 2; ++pass) {
      RefreshResult res = q.Refresh(ample(), req);
      EXPECT_EQ(res.Mode, "sqlite");
      // Local jobs and the remote shadow job rj1 appear in one list.
      EXPECT_THAT(ids(res.Jobs), ElementsAre("j1", "rj1"));
      EXPECT_EQ(res.Events["j1"].size(), 5u);
      EXPECT_EQ(testing::SnapshotDir(dir.path()), before) << "pass " << pass;
    }

    // A writer starts and keeps the database open.
    SQLite::Database writer(home.dbPath(), SQLite::OPEN_READWRITE);
    ORVIK_ASSERT_OK(testing::InsertJobs(writer, {testing::MakeJob("j2", "running")}));
    ORVIK_ASSERT_OK(testing::InsertEvents(writer, {testing::MakeEvent("j1", 6)}));
    // Only seq 6, written through the open writer, is new after 5.
    req.LastSeq["j1"] = 5;
    RefreshResult res = q.Refresh(ample(), req);
    EXPECT_FALSE(res.Stale);
    // The job inserted by the open writer is visible on the very next pass, without stale.
    EXPECT_THAT(ids(res.Jobs), ElementsAre("j1", "j2", "rj1"));
    ASSERT_EQ(res.Events["j1"].size(), 1u);
    EXPECT_EQ(res.Events["j1"][0].Seq, 6);
  }
}

}  // namespace
}  // namespace orvik::monitor
