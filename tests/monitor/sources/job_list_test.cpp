// The job list: exactly the list the plain ORDER BY ... LIMIT gives, over
// homes with and without an index that serves it, whichever way the reader
// chose its rows; and what it sees of changes between reads.

#include "monitor/sources/job_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <map>
#include <random>
#include <tuple>

#include "base/text_cap.h"
#include "fixtures/assert_ok.h"
#include "fixtures/state_home.h"
#include "pass_helpers.h"

namespace orvik::monitor {
namespace {

using Choice = JobListReader::Choice;
using testing::JobRow;
using testing::StateHome;
using testing_ids::ids;

constexpr const char* partOrder =
    "ORDER BY CASE WHEN j.status IN ('running', 'orphaned') THEN 0 ELSE 1 END, "
    "j.updated_at DESC, j.created_at DESC";

// The jobs of the plain query, without the rows the reader cannot convert
// (a NULL status or updated_at), with or without the rowid as last key.
std::vector<std::string> plainList(const std::string& dbPath, std::int64_t limit, bool byRowid) {
  SQLite::Database db(dbPath, SQLite::OPEN_READONLY);
  SQLite::Statement st(db, std::string("SELECT j.job_id, j.status IS NOT NULL AND j.updated_at "
                                       "IS NOT NULL FROM jobs j ") +
                               partOrder + (byRowid ? ", j.rowid" : "") + " LIMIT ?");
  st.bind(1, static_cast<int64_t>(limit));
  std::vector<std::string> out;
  while (st.executeStep()) {
    if (st.getColumn(1).getInt() != 0) out.push_back(st.getColumn(0).getString());
  }
  return out;
}

using Keys = std::tuple<std::string, std::string, std::string>;

// The sort keys of listed jobs (the group, then the times): what any order the plain query may give
// for rows equal in every key agrees on.
std::vector<Keys> keysOf(const std::string& dbPath, const std::vector<std::string>& jobIDs) {
  SQLite::Database db(dbPath, SQLite::OPEN_READONLY);
  std::map<std::string, Keys> all;
  SQLite::Statement st(db,
                       "SELECT job_id, CASE WHEN status IN ('running', 'orphaned') THEN 'first' "
                       "ELSE 'then' END, updated_at, ifnull(created_at, '') FROM jobs "
                       "WHERE status IS NOT NULL AND updated_at IS NOT NULL");
  while (st.executeStep()) {
    all[st.getColumn(0).getString()] = {st.getColumn(1).getString(), st.getColumn(2).getString(),
                                        st.getColumn(3).getString()};
  }
  std::vector<Keys> out;
  for (const std::string& id : jobIDs) out.push_back(all.at(id));
  return out;
}

struct Listed {
  std::vector<std::string> ids;
  std::vector<JobSummary> jobs;
  std::int64_t skipped = 0;
  Choice choice = Choice::Kept;
};

class Reader {
 public:
  explicit Reader(const std::string& dbPath) {
    auto db = OpenReadOnlyBusy(dbPath, 1000);
    EXPECT_TRUE(db.ok());
    if (db.ok()) db_ = *db;
  }

  Listed read(std::int64_t limit, JobListReader::Clock::time_point now) {
    Listed out;
    std::vector<JobSummary> jobs;
    Status s = db_->RunInSnapshot(NoDeadline, [&](SQLite::Database& conn) {
      return reader_.Read(*db_, conn, limit, now, jobs, out.skipped);
    });
    EXPECT_TRUE(s.ok()) << s.error().message();
    out.ids = ids(jobs);
    out.jobs = std::move(jobs);
    out.choice = reader_.lastChoice();
    return out;
  }

 private:
  std::shared_ptr<ReadOnlyDB> db_;
  JobListReader reader_;
};

// A home of n jobs whose keys come from small pools, so that ties in
// updated_at, in created_at and in all three keys are common; some rows
// have no status or no updated_at.
std::vector<JobRow> tiedJobs(int n, unsigned seed, int statusCount) {
  std::mt19937 rng(seed);
  const std::vector<std::string> named = {"running", "orphaned", "completed", "failed", "queued"};
  std::vector<JobRow> rows;
  for (int i = 0; i < n; ++i) {
    JobRow r = testing::MakeJob("j" + std::to_string(i));
    const int pick = static_cast<int>(rng() % static_cast<unsigned>(statusCount + 1));
    if (pick == statusCount) {
      r.status = rng() % 4 == 0 ? std::nullopt : std::optional<std::string>("completed");
    } else {
      r.status =
          statusCount <= 5 ? named[static_cast<std::size_t>(pick)] : "s" + std::to_string(pick);
    }
    r.updated_at =
        rng() % 20 == 0 ? std::nullopt : std::optional(testing::FixtureTime(rng() % 6 * 60));
    r.created_at = testing::FixtureTime(rng() % 3);
    rows.push_back(r);
  }
  return rows;
}

struct Schema {
  std::string name;
  std::string sql;  // run after the fixture schema
  Choice choice;    // how a read over jobs chooses them
};

TEST(JobListTest, TheListIsThePlainQuerysWhateverTheSchema) {
  const std::vector<Schema> schemas = {
      {"fixture index (status, updated_at)", "", Choice::ByStatus},
      {"no index", "DROP INDEX jobs_status_updated", Choice::Scan},
      {"index (status, updated_at DESC, created_at)",
       "DROP INDEX jobs_status_updated; "
       "CREATE INDEX s_u_c ON jobs(status, updated_at DESC, created_at)",
       Choice::ByStatus},
      {"index on updated_at alone",
       "DROP INDEX jobs_status_updated; CREATE INDEX u ON jobs(updated_at)", Choice::Scan},
      {"without rowid",
       "ALTER TABLE jobs RENAME TO old_jobs; "
       "CREATE TABLE jobs (job_id TEXT PRIMARY KEY, name, command, status, pid, worker_pid, "
       "stop_requested_at, created_at, updated_at, exit_code, started_at, ended_at, tags_json, "
       "notes, run_json, stdout_path, stderr_path, events_path) WITHOUT ROWID; "
       "INSERT INTO jobs SELECT * FROM old_jobs; DROP TABLE old_jobs",
       Choice::Plain},
      {"view", "ALTER TABLE jobs RENAME TO real_jobs; CREATE VIEW jobs AS SELECT * FROM real_jobs",
       Choice::Plain},
      // The reader sorts the candidates itself: SQLite's order across
      // storage classes, integers against reals, BLOBs against texts.
      {"untyped columns, times of every storage class",
       "DROP INDEX jobs_status_updated; ALTER TABLE jobs RENAME TO old_jobs; "
       "CREATE TABLE jobs (job_id PRIMARY KEY, name, command, status, pid, worker_pid, "
       "stop_requested_at, created_at, updated_at, exit_code, started_at, ended_at, tags_json, "
       "notes, run_json, stdout_path, stderr_path, events_path); "
       "INSERT INTO jobs SELECT * FROM old_jobs; DROP TABLE old_jobs; "
       "CREATE INDEX jobs_status_updated ON jobs(status, updated_at); "
       "UPDATE jobs SET updated_at = rowid % 4 WHERE rowid % 7 = 0; "
       "UPDATE jobs SET updated_at = (rowid % 4) * 1.0 WHERE rowid % 7 = 1; "
       "UPDATE jobs SET updated_at = rowid % 4 + 0.5 WHERE rowid % 7 = 2; "
       "UPDATE jobs SET updated_at = CAST(updated_at AS BLOB) WHERE rowid % 7 = 3; "
       "UPDATE jobs SET created_at = CAST(created_at AS BLOB) WHERE rowid % 5 = 0; "
       "UPDATE jobs SET created_at = rowid % 3 WHERE rowid % 5 = 1",
       Choice::ByStatus},
      // Times and statuses compared without case: SQLite sorts them.
      {"times and statuses of NOCASE collation",
       "DROP INDEX jobs_status_updated; ALTER TABLE jobs RENAME TO old_jobs; "
       "CREATE TABLE jobs (job_id TEXT PRIMARY KEY, name TEXT, command TEXT, "
       "status TEXT COLLATE NOCASE, pid INTEGER, worker_pid INTEGER, stop_requested_at TEXT, "
       "created_at TEXT COLLATE NOCASE, updated_at TEXT COLLATE NOCASE, exit_code INTEGER, "
       "started_at TEXT, ended_at TEXT, tags_json TEXT, notes TEXT, run_json TEXT, "
       "stdout_path TEXT, stderr_path TEXT, events_path TEXT); "
       "INSERT INTO jobs SELECT * FROM old_jobs; DROP TABLE old_jobs; "
       "CREATE INDEX jobs_status_updated ON jobs(status, updated_at); "
       "UPDATE jobs SET updated_at = lower(updated_at) WHERE rowid % 3 = 0; "
       "UPDATE jobs SET created_at = lower(created_at) WHERE rowid % 2 = 0; "
       "UPDATE jobs SET status = upper(status) WHERE rowid % 4 = 0",
       Choice::ByStatus},
  };
  struct Home {
    int jobs;
    int statuses;
  };
  const std::vector<Home> homes = {{0, 5}, {1, 5}, {7, 5}, {60, 5}, {400, 5}, {300, 80}};
  unsigned seed = 1;
  for (const Schema& schema : schemas) {
    for (const Home& h : homes) {
      testing::TempDir dir;
      StateHome home(dir.path());
      ORVIK_ASSERT_OK(home.CreateJobsDB());
      ORVIK_ASSERT_OK(home.AddJobs(tiedJobs(h.jobs, ++seed, h.statuses)));
      if (!schema.sql.empty()) ORVIK_ASSERT_OK(home.ExecJobsDB(schema.sql));
      for (std::int64_t limit : {1, 4, 25, 100}) {
        SCOPED_TRACE(schema.name + ", " + std::to_string(h.jobs) + " jobs of " +
                     std::to_string(h.statuses) + " statuses, limit " + std::to_string(limit));
        // A fresh reader per limit: no list of an earlier read is kept.
        Reader fresh(home.dbPath());
        const Listed got = fresh.read(limit, JobListReader::Clock::now());
        const std::vector<std::string> byKeys = plainList(home.dbPath(), limit, false);
        EXPECT_EQ(keysOf(home.dbPath(), got.ids), keysOf(home.dbPath(), byKeys));
        if (schema.choice != Choice::Plain) {
          EXPECT_EQ(got.ids, plainList(home.dbPath(), limit, true));
        }
        Choice want = schema.choice;
        // Past that many statuses the walk of each one costs more than a scan.
        if (want == Choice::ByStatus && h.statuses > 64) want = Choice::Scan;
        if (h.jobs > 0 && limit > 0) {
          EXPECT_EQ(got.choice, want);
        }
        // Rows left out of the plain list are those it could not convert.
        std::int64_t unconvertible = 0;
        {
          SQLite::Database db(home.dbPath(), SQLite::OPEN_READONLY);
          SQLite::Statement st(db, std::string("SELECT COUNT(*) FROM (SELECT j.status IS NULL OR "
                                               "j.updated_at IS NULL AS bad FROM jobs j ") +
                                       partOrder + " LIMIT ?) WHERE bad");
          st.bind(1, static_cast<int64_t>(limit));
          st.executeStep();
          unconvertible = st.getColumn(0).getInt64();
        }
        EXPECT_EQ(got.skipped, unconvertible);
      }
    }
  }
}

// With an index every change shows on the next read. Without one, new rows
// and the listed rows do, while a change to a row outside the list waits
// for the scan, which runs again once its cost allows.
TEST(JobListTest, ChangesBetweenReads) {
  for (bool indexed : {true, false}) {
    SCOPED_TRACE(indexed ? "indexed" : "no index");
    testing::TempDir dir;
    StateHome home(dir.path());
    ORVIK_ASSERT_OK(home.CreateJobsDB());
    if (!indexed) ORVIK_ASSERT_OK(home.ExecJobsDB("DROP INDEX jobs_status_updated"));
    std::vector<JobRow> rows;
    for (int i = 0; i < 30; ++i) {
      JobRow r = testing::MakeJob("old" + std::to_string(i));
      r.updated_at = testing::FixtureTime(i);
      rows.push_back(r);
    }
    ORVIK_ASSERT_OK(home.AddJobs(rows));
    const std::int64_t limit = 5;
    const auto t0 = JobListReader::Clock::now();
    Reader reader(home.dbPath());
    const Choice choice = indexed ? Choice::ByStatus : Choice::Scan;

    Listed first = reader.read(limit, t0);
    EXPECT_EQ(first.choice, choice);
    EXPECT_EQ(first.ids, plainList(home.dbPath(), limit, true));
    EXPECT_EQ(reader.read(limit, t0).choice, Choice::Kept);

    // A new job and a change to a listed one show at once.
    JobRow fresh = testing::MakeJob("new", "running");
    fresh.updated_at = testing::FixtureTime(100);
    ORVIK_ASSERT_OK(home.AddJob(fresh));
    ORVIK_ASSERT_OK(home.ExecJobsDB("UPDATE jobs SET updated_at = '" + testing::FixtureTime(1) +
                                    "' WHERE job_id = 'old29'"));
    Listed second = reader.read(limit, t0);
    EXPECT_EQ(second.choice, indexed ? Choice::ByStatus : Choice::Candidates);
    EXPECT_EQ(second.ids, plainList(home.dbPath(), limit, true));

    // A job far down the list starts running again.
    ORVIK_ASSERT_OK(home.ExecJobsDB("UPDATE jobs SET status = 'running' WHERE job_id = 'old0'"));
    Listed third = reader.read(limit, t0);
    const std::vector<std::string> want = plainList(home.dbPath(), limit, true);
    ASSERT_EQ(want.front(), "new");
    ASSERT_EQ(want[1], "old0");
    if (indexed) {
      EXPECT_EQ(third.ids, want);
    } else {
      EXPECT_EQ(third.choice, Choice::Candidates);
      EXPECT_THAT(third.ids, ::testing::Not(::testing::Contains("old0")));
      Listed later = reader.read(limit, t0 + std::chrono::hours(1));
      EXPECT_EQ(later.choice, Choice::Scan);
      EXPECT_EQ(later.ids, want);
    }
  }
}

// A WAL home written to in random steps, read after each: the list is the
// plain query's whatever was written, and a step that wrote no page of the
// jobs table (events appended, a checkpoint, a write rolled back) is
// answered from the last read without reading the list again.
TEST(JobListTest, ListsWhatEveryCommitLeavesInAWALHome) {
  for (bool indexed : {true, false}) {
    SCOPED_TRACE(indexed ? "indexed" : "no index");
    testing::TempDir dir;
    StateHome home(dir.path());
    ORVIK_ASSERT_OK(home.CreateJobsDB(testing::JournalMode::WAL));
    if (!indexed) ORVIK_ASSERT_OK(home.ExecJobsDB("DROP INDEX jobs_status_updated"));
    ORVIK_ASSERT_OK(home.AddJobs(tiedJobs(300, 7, 5)));
    // A writer that stays open, as the service's does, so that the log is
    // neither checkpointed nor removed when a step ends.
    SQLite::Database writer(home.dbPath(), SQLite::OPEN_READWRITE);
    writer.exec("PRAGMA wal_autocheckpoint = 0");
    const std::int64_t limit = 20;
    // An hour between reads, so that a scan of a home without an index is
    // always due and each read is exact.
    const auto t0 = JobListReader::Clock::now();
    Reader reader(home.dbPath());
    std::mt19937 rng(11);
    int events = 0;
    int unwritten = 0;
    for (int step = 0; step < 240; ++step) {
      const int op = static_cast<int>(rng() % 8);
      const std::string job = "j" + std::to_string(rng() % 300);
      const std::string at = testing::FixtureTime(rng() % 600);
      bool jobsWritten = true;
      switch (op) {
        case 0:
          writer.exec("UPDATE jobs SET updated_at = '" + at + "' WHERE job_id = '" + job + "'");
          break;
        case 1:
          writer.exec("UPDATE jobs SET name = 'renamed " + std::to_string(step) +
                      "' WHERE job_id = '" + job + "'");
          break;
        case 2:
          writer.exec("UPDATE jobs SET status = 'running' WHERE job_id = '" + job + "'");
          break;
        case 3:
          writer.exec("DELETE FROM jobs WHERE job_id = '" + job + "'");
          break;
        case 4:
          writer.exec("INSERT INTO jobs (job_id, status, updated_at, created_at) VALUES ('new" +
                      std::to_string(step) + "', 'queued', '" + at + "', '" + at + "')");
          break;
        case 5: {
          // A write to the jobs that is rolled back, then events.
          writer.exec("BEGIN; UPDATE jobs SET name = 'never' WHERE job_id = '" + job +
                      "'; ROLLBACK");
          [[fallthrough]];
        }
        case 6:
          for (int k = 0; k < 20; ++k, ++events) {
            writer.exec("INSERT INTO events (event_id, job_id, seq, created_at) VALUES ('e" +
                        std::to_string(events) + "', 'j1', " + std::to_string(events) + ", '" + at +
                        "')");
          }
          jobsWritten = false;
          break;
        default:
          writer.exec(rng() % 2 == 0 ? "PRAGMA wal_checkpoint(PASSIVE)"
                                     : "PRAGMA wal_checkpoint(TRUNCATE)");
          jobsWritten = false;
          break;
      }
      // A write that found no row wrote nothing.
      jobsWritten = jobsWritten && writer.getChanges() > 0;
      SCOPED_TRACE("step " + std::to_string(step) + ", op " + std::to_string(op));
      const Listed got = reader.read(limit, t0 + std::chrono::hours(step + 1));
      EXPECT_EQ(got.ids, plainList(home.dbPath(), limit, true));
      if (jobsWritten) {
        EXPECT_NE(got.choice, Choice::Unwritten);
      }
      unwritten += got.choice == Choice::Unwritten ? 1 : 0;
    }
    // Most steps that appended events were answered without a read.
    EXPECT_GT(unwritten, 30);
  }
}

}  // namespace
}  // namespace orvik::monitor

namespace orvik::monitor {
namespace {

// A value of exactly n bytes, made by SQLite: a JSON document when doc,
// else a plain text; stored as a BLOB when blob.
std::string sizedValue(std::int64_t n, bool doc, bool blob) {
  const std::string body = "substr(hex(zeroblob(" + std::to_string(n) + ")), 1, " +
                           std::to_string(doc ? n - 5 : n) + ")";
  const std::string text = doc ? "'[\"a' || " + body + " || '\"]'" : body;
  return blob ? "CAST(" + text + " AS BLOB)" : text;
}

// Values on either side of the largest one a row may hold, in each kind of
// column: the same job comes out whichever way the reader read the row, the
// read stays inside its snapshot, and the connection's length limit is as it
// was.
TEST(JobListTest, ValuesAtTheSizeLimit) {
  struct Case {
    const char* column;
    bool doc;
    bool blob;
    std::int64_t bytes;
  };
  const std::int64_t max = static_cast<std::int64_t>(kMaxDocumentBytes);
  const std::vector<Case> cases = {
      {"run_json", true, false, max},  {"run_json", true, false, max + 1},
      {"tags_json", true, false, max}, {"tags_json", true, false, max + 1},
      {"run_json", true, true, max},   {"run_json", true, true, max + 1},
      {"notes", false, false, max},    {"notes", false, false, max + 1},
      {"name", false, true, max + 1},  {"stdout_path", false, false, max + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + (c.blob ? " blob " : " text ") + std::to_string(c.bytes));
    testing::TempDir dir;
    StateHome home(dir.path());
    ORVIK_ASSERT_OK(home.CreateJobsDB());
    JobRow before = testing::MakeJob("before", "running");
    JobRow sized = testing::MakeJob("sized", "running");
    sized.updated_at = testing::FixtureTime(30);
    JobRow after = testing::MakeJob("after");
    ORVIK_ASSERT_OK(home.AddJobs({before, sized, after}));
    ORVIK_ASSERT_OK(home.ExecJobsDB(std::string("UPDATE jobs SET ") + c.column + " = " +
                                    sizedValue(c.bytes, c.doc, c.blob) +
                                    " WHERE job_id = 'sized'"));

    auto db = OpenReadOnlyBusy(home.dbPath(), 1000);
    ASSERT_TRUE(db.ok());
    JobListReader reader;
    std::vector<JobSummary> jobs;
    std::int64_t skipped = 0;
    int limitBefore = 0;
    int limitAfter = 0;
    bool inSnapshot = false;
    ORVIK_ASSERT_OK((*db)->RunInSnapshot(NoDeadline, [&](SQLite::Database& conn) {
      limitBefore = sqlite3_limit(conn.getHandle(), SQLITE_LIMIT_LENGTH, -1);
      Status s = reader.Read(**db, conn, 10, JobListReader::Clock::now(), jobs, skipped);
      limitAfter = sqlite3_limit(conn.getHandle(), SQLITE_LIMIT_LENGTH, -1);
      inSnapshot = sqlite3_get_autocommit(conn.getHandle()) == 0;
      return s;
    }));
    EXPECT_EQ(limitAfter, limitBefore);
    EXPECT_TRUE(inSnapshot);
    EXPECT_EQ(skipped, 0);
    ASSERT_EQ(ids(jobs), (std::vector<std::string>{"sized", "before", "after"}));
    const JobSummary& j = jobs[0];
    const bool kept = c.bytes <= max;
    if (std::string(c.column) == "run_json") {
      EXPECT_EQ(j.RunJSON.size(), kept ? static_cast<std::size_t>(c.bytes) : 0u);
    } else if (std::string(c.column) == "tags_json") {
      EXPECT_EQ(j.Tags.size(), kept ? 1u : 0u);
    } else {
      const std::string& text = std::string(c.column) == "notes"  ? j.Notes
                                : std::string(c.column) == "name" ? j.Name
                                                                  : j.StdoutPath;
      EXPECT_EQ(text.size(), kMaxTextBytes + kCutMark.size());
      EXPECT_TRUE(text.starts_with("0000")) << text.substr(0, 16);
    }
    EXPECT_EQ(jobs[1].Command, *before.command);
    EXPECT_EQ(jobs[2].Command, *after.command);
  }
}

// A row that holds a value too large to load is kept between reads while
// none of its pages is written, not while it merely looks the same: an edit
// that keeps every type, size and key (the service renames a job, retags
// it, rewrites its run record) shows on the next read, whether it rewrote
// the row's own page or an overflow page after the large value.
TEST(JobListTest, SameSizeEditsOfARowWithAnOversizedValueShow) {
  struct Case {
    std::string name;
    std::string set;  // the edit, as the SET clause of an UPDATE of the row
    std::function<std::string(const JobSummary&)> field;
    std::string before;
    std::string after;
  };
  const auto tags = [](const JobSummary& j) { return j.Tags.empty() ? "" : j.Tags.front(); };
  const std::vector<Case> cases = {
      {"name", "name = 'z00004'", [](const JobSummary& j) { return j.Name; }, "n00004", "z00004"},
      {"tags", "tags_json = '[\"bb\"]'", tags, "aa", "bb"},
      {"ended_at", "ended_at = '2024-01-01T10:09:00Z'",
       [](const JobSummary& j) { return j.EndedAt; }, "2024-01-01T10:08:00Z",
       "2024-01-01T10:09:00Z"},
      // Stored after the large value: on its last overflow page.
      {"run record", "run_json = '{\"step\":2}'", [](const JobSummary& j) { return j.RunJSON; },
       "{\"step\":1}", "{\"step\":2}"},
      {"start of the large value", "notes = 'Z' || substr(notes, 2)",
       [](const JobSummary& j) { return j.Notes.substr(0, 2); }, "00", "Z0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    StateHome home(dir.path());
    ORVIK_ASSERT_OK(home.CreateJobsDB(testing::JournalMode::WAL));
    JobRow big = testing::MakeJob("n00004", "running");
    big.name = "n00004";
    big.tags_json = "[\"aa\"]";
    big.ended_at = "2024-01-01T10:08:00Z";
    big.run_json = "{\"step\":1}";
    ORVIK_ASSERT_OK(home.AddJobs({testing::MakeJob("small", "running"), big}));
    ORVIK_ASSERT_OK(
        home.ExecJobsDB("UPDATE jobs SET notes = " +
                        sizedValue(static_cast<std::int64_t>(kMaxDocumentBytes) * 2, false, false) +
                        " WHERE job_id = 'n00004'"));
    SQLite::Database writer(home.dbPath(), SQLite::OPEN_READWRITE);
    writer.exec("PRAGMA wal_autocheckpoint = 0");
    writer.exec("SELECT count(*) FROM jobs");
    Reader reader(home.dbPath());
    const auto t0 = JobListReader::Clock::now();
    const auto bigJob = [](const Listed& l) {
      for (const JobSummary& j : l.jobs) {
        if (j.JobID == "n00004") return j;
      }
      ADD_FAILURE() << "n00004 not listed";
      return JobSummary{};
    };
    EXPECT_EQ(c.field(bigJob(reader.read(10, t0))), c.before);
    // Commits that leave the row alone keep it.
    writer.exec("UPDATE jobs SET name = 'other' WHERE job_id = 'small'");
    EXPECT_EQ(c.field(bigJob(reader.read(10, t0))), c.before);

    writer.exec("UPDATE jobs SET " + c.set + " WHERE job_id = 'n00004'");
    ASSERT_EQ(writer.getChanges(), 1);
    EXPECT_EQ(c.field(bigJob(reader.read(10, t0))), c.after);
    // And the next commit elsewhere keeps the new row.
    writer.exec("UPDATE jobs SET name = 'again' WHERE job_id = 'small'");
    EXPECT_EQ(c.field(bigJob(reader.read(10, t0))), c.after);
  }
}

}  // namespace
}  // namespace orvik::monitor
