// How a refresh pass ends, over real state homes: one case per way a pass
// can go, each run with and without targets.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/assert_ok.h"
#include "fixtures/db_lock.h"
#include "fixtures/state_home.h"
#include "fixtures/statement_probe.h"
#include "monitor/sources/querier.h"
#include "pass_helpers.h"

namespace orvik::monitor {
namespace {

using testing_ids::ample;
using testing_ids::eventIDs;
using testing_ids::ids;

using namespace std::chrono_literals;
using ::testing::ElementsAreArray;
using testing::JournalMode;
using testing::StateHome;

// The database jobs j1 (running) and j2, j1's events 1..3 ("j1-<seq>"), the
// mirror of j1 with events 1..4 ("m<seq>"), and one shadow without status.
void buildHome(StateHome& home, JournalMode mode) {
  // Each ASSERT here aborts buildHome only; the failure is still recorded for the calling test.
  ASSERT_TRUE(home.CreateJobsDB(mode).ok());
  testing::JobRow j1 = testing::MakeJob("j1", "running");
  j1.updated_at = "2024-01-01T10:05:00Z";
  ASSERT_TRUE(home.AddJobs({j1, testing::MakeJob("j2")}).ok());
  // These become events j1-1, j1-2 and j1-3 in the database.
  ASSERT_TRUE(home.AddMetricEvents("j1", 1, 3).ok());
  // The mirror for j1 holds four events, m1 through m4, which fallback passes read.
  ASSERT_TRUE(testing_ids::writeFallbackMirror(home, "j1", 4));
  ASSERT_TRUE(home.CreateRemoteDB().ok());
  ASSERT_TRUE(home.AddRemote({.remote_id = "rA"}).ok());
  // The empty status is reported as "submitting", as ShadowsFollowDatabaseJobs checks.
  ASSERT_TRUE(home.AddShadow({.remote_id = "rA", .remote_job_id = "rj1", .status = ""}).ok());
}

void removeJobsDB(StateHome& home) {
  // With the file gone, opening fails for a reason other than busy, and the pass falls back
  // instead of going stale.
  std::filesystem::remove(home.dbPath());
}

// jobs loses a column the reader needs; events stays intact.
void breakJobs(StateHome& home) {
  ASSERT_TRUE(home.ExecJobsDB("ALTER TABLE jobs DROP COLUMN notes").ok());
}

// events keeps its rows but a column the event query needs is gone; the job
// query, which only counts by job_id, still works.
void breakEvents(StateHome& home) {
  ASSERT_TRUE(home.ExecJobsDB("ALTER TABLE events DROP COLUMN source").ok());
}

// events becomes a view whose data meets a lock (locked_now() of
// fixtures/statement_probe.h): event counts, which read only ids and seqs,
// go through; the event query is busy, as one that runs into its deadline
// is.
void busyEvents(StateHome& home) {
  // Only data_json calls locked_now(), so statements that read only ids and seqs never reach the
  // lock.
  ASSERT_TRUE(home.ExecJobsDB("ALTER TABLE events RENAME TO events_data;"
                              "CREATE VIEW events AS SELECT event_id, job_id, seq, type, level, "
                              "message, locked_now() AS data_json, source, created_at "
                              "FROM events_data")
                  .ok());
}

// Expected RefreshResult fields. The defaults describe a pass in sqlite mode that loaded nothing.
struct Want {
  bool stale = false;
  bool fallback = false;
  std::string mode = "sqlite";
  bool jobsOK = false;
  bool empty = false;
  std::vector<std::string> jobs{};    // ids in result order
  std::vector<std::string> events{};  // event ids of j1, when there are targets
  // No row sets this field, so every row expects zero warnings.
  std::int64_t warnings = 0;
};

struct Row {
  std::string name;
  // Damages the home and returns what must stay alive during the pass (a
  // held lock); may run earlier passes on the querier.
  std::function<std::shared_ptr<void>(StateHome&, Querier&)> setup;
  // When true, the request carries one known job (see below), standing for a model that already
  // lists jobs.
  bool modelHasJobs = false;
  Want want;
  // Where skipping the event load changes the outcome.
  std::optional<Want> withoutTargets = std::nullopt;
};

// These are the expected j1 event ids from the database only, from the mirror only, and from both
// with database rows first.
const std::vector<std::string> dbEvents = {"j1-1", "j1-2", "j1-3"};
const std::vector<std::string> mirrorEvents = {"m1", "m2", "m3", "m4"};
const std::vector<std::string> dbThenMirror = {"j1-1", "j1-2", "j1-3", "m1", "m2", "m3", "m4"};

// Setup for rows that leave the home intact.
std::shared_ptr<void> nothing(StateHome&, Querier&) {
  return nullptr;
}

std::shared_ptr<void> holdLock(StateHome& home) {
  auto lock = testing::DBLock::Hold(home.dbPath());
  EXPECT_TRUE(lock.ok()) << lock.error().message();
  if (!lock.ok()) return nullptr;
  // The DBLock pointer becomes a shared_ptr<void> whose deleter still destroys the DBLock, so the
  // lock lasts as long as the returned pointer.
  return std::shared_ptr<testing::DBLock>(std::move(*lock));
}

std::vector<Row> rows() {
  return {
      {"open busy", [](StateHome& h, Querier&) { return holdLock(h); }, false, Want{.stale = true}},
      {"open failed otherwise, model has no jobs",
       [](StateHome& h, Querier&) {
         removeJobsDB(h);
         return std::shared_ptr<void>();
       },
       false,
       Want{.fallback = true,
            .mode = "fallback",
            .jobsOK = true,
            .jobs = {"j1"},
            .events = mirrorEvents}},
      {"open failed otherwise, no mirrors either",
       [](StateHome& h, Querier&) {
         removeJobsDB(h);
         // With no database and no mirrors, the fallback pass finds nothing at all, hence Empty.
         std::filesystem::remove_all(h.eventsDir());
         return std::shared_ptr<void>();
       },
       false, Want{.fallback = true, .mode = "fallback", .jobsOK = true, .empty = true}},
      {"open failed otherwise, model has jobs",
       [](StateHome& h, Querier&) {
         // This is the same damage as above, but the model already has jobs. JobsOK stays false
         // and no jobs are listed, while the mirror events still arrive.
         removeJobsDB(h);
         return std::shared_ptr<void>();
       },
       true, Want{.fallback = true, .mode = "fallback", .events = mirrorEvents}},
      {"everything succeeded", nothing, true,
       Want{.jobsOK = true, .jobs = {"j1", "j2", "rj1"}, .events = dbEvents}},
      {"job load busy",
       [](StateHome& h, Querier& q) {
         // The first pass opens and keeps the connection; the lock comes
         // between two passes.
         RefreshResult first = q.Refresh(ample(), {});
         // This first pass must succeed so that the open connection exists before the lock is
         // taken.
         EXPECT_TRUE(first.JobsOK);
         return holdLock(h);
       },
       true, Want{.stale = true}},
      {"job load failed otherwise, event load succeeded",
       [](StateHome& h, Querier&) {
         // Only the shadow rj1 comes from the job step. The database events are still read,
         // followed by the mirror's.
         breakJobs(h);
         return std::shared_ptr<void>();
       },
       true, Want{.fallback = true, .mode = "fallback", .jobs = {"rj1"}, .events = dbThenMirror}},
      {"job load failed otherwise, model has no jobs",
       [](StateHome& h, Querier&) {
         breakJobs(h);
         return std::shared_ptr<void>();
       },
       false,
       Want{.fallback = true,
            .mode = "fallback",
            .jobsOK = true,
            .jobs = {"j1", "rj1"},
            .events = dbThenMirror}},
      {"job load and event load both failed otherwise",
       [](StateHome& h, Querier&) {
         // With both queries broken, j1's events come from the mirror alone.
         breakJobs(h);
         breakEvents(h);
         return std::shared_ptr<void>();
       },
       true, Want{.fallback = true, .mode = "fallback", .jobs = {"rj1"}, .events = mirrorEvents}},
      {"jobs loaded, event load busy",
       [](StateHome& h, Querier&) {
         // With targets, the busy event query makes the pass stale. Without targets the event load
         // is skipped, so the pass is neither stale nor a fallback.
         busyEvents(h);
         return std::shared_ptr<void>();
       },
       true, Want{.stale = true, .jobsOK = true, .jobs = {"j1", "j2", "rj1"}},
       Want{.jobsOK = true, .jobs = {"j1", "j2", "rj1"}}},
      {"jobs loaded, event load failed otherwise",
       [](StateHome& h, Querier&) {
         // With targets, events fall back to the mirror. Without targets the broken events table
         // is never queried.
         breakEvents(h);
         return std::shared_ptr<void>();
       },
       true,
       Want{.fallback = true,
            .mode = "fallback",
            .jobsOK = true,
            .jobs = {"j1", "j2", "rj1"},
            .events = mirrorEvents},
       Want{.jobsOK = true, .jobs = {"j1", "j2", "rj1"}}},
      {"job load failed otherwise, event load busy",
       [](StateHome& h, Querier&) {
         breakJobs(h);
         busyEvents(h);
         return std::shared_ptr<void>();
       },
       true,
       Want{.stale = true,
            .fallback = true,
            .mode = "fallback",
            .jobs = {"rj1"},
            .events = mirrorEvents},
       Want{.fallback = true, .mode = "fallback", .jobs = {"rj1"}}},
  };
}

// Every row runs once under each journal mode.
class RefreshOutcomeTest : public ::testing::TestWithParam<JournalMode> {};

TEST_P(RefreshOutcomeTest, EveryWayAPassCanEnd) {
  // One probe spans every row and both target settings; the view made by busyEvents calls its
  // locked_now().
  testing::StatementProbe probe;
  for (const Row& row : rows()) {
    for (bool withTargets : {true, false}) {
      SCOPED_TRACE(row.name + (withTargets ? "" : ", no targets"));
      // Each run gets a fresh directory and home, so no damage carries from one run to the next.
      testing::TempDir dir;
      StateHome home(dir.path());
      buildHome(home, GetParam());
      Querier q(home.config());
      // keep holds a lock, if there is one, until the end of the iteration, after the assertions.
      std::shared_ptr<void> keep = row.setup(home, q);

      RefreshRequest req;
      if (withTargets) req.Targets = {"j1"};
      if (row.modelHasJobs) {
        // The known job's id, "known", only has to be present; no database job has that name.
        req.KnownJobs.emplace_back();
        req.KnownJobs.back().JobID = "known";
      }
      RefreshResult res = q.Refresh(ample(), req);

      // A row without withoutTargets expects the same outcome either way.
      const Want& w = withTargets ? row.want : row.withoutTargets.value_or(row.want);
      EXPECT_EQ(res.Stale, w.stale);
      EXPECT_EQ(res.Fallback, w.fallback);
      EXPECT_EQ(res.Mode, w.mode);
      EXPECT_EQ(res.JobsOK, w.jobsOK);
      EXPECT_EQ(res.Empty, w.empty);
      EXPECT_THAT(ids(res.Jobs), ElementsAreArray(w.jobs));
      EXPECT_EQ(res.Warnings, w.warnings);
      if (withTargets) {
        EXPECT_THAT(eventIDs(res, "j1"), ElementsAreArray(w.events));
        if (!w.events.empty()) {
          // The last seq is 3 when only the database events j1-1..j1-3 arrive. Any mirror events
          // make it 4, for example dbThenMirror ends with m4.
          EXPECT_EQ(res.LastSeq["j1"], w.events.size() == 3 ? 3 : 4);
          EXPECT_FALSE(res.Points.empty());
        }
      } else {
        // Without targets, no events, points or sequence positions may be returned in any mode.
        EXPECT_TRUE(res.Events.empty());
        EXPECT_TRUE(res.Points.empty());
        EXPECT_TRUE(res.LastSeq.empty());
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, RefreshOutcomeTest,
                         ::testing::Values(JournalMode::Rollback, JournalMode::WAL),
                         [](const auto& info) {
                           // These names label the instantiations as WAL or Rollback in test
                           // output.
                           return info.param == JournalMode::WAL ? "WAL" : "Rollback";
                         });

// Shadows come after every database job, as remote entries.
TEST(RefreshTest, ShadowsFollowDatabaseJobs) {
  testing::TempDir dir;
  StateHome home(dir.path());
  buildHome(home, JournalMode::Rollback);
  Querier q(home.config());
  RefreshResult res = q.Refresh(ample(), {});
  // Two database jobs and one shadow.
  ASSERT_EQ(res.Jobs.size(), 3u);
  EXPECT_FALSE(res.Jobs[0].Shadow);
  EXPECT_FALSE(res.Jobs[1].Shadow);
  const JobSummary& shadow = res.Jobs[2];
  EXPECT_EQ(shadow.JobID, "rj1");
  EXPECT_EQ(shadow.Status, "submitting");
  EXPECT_EQ(shadow.RemoteID, "rA");
  EXPECT_TRUE(shadow.Shadow);
}

// The remote database is optional; a damaged one costs one warning and
// nothing else.
TEST(RefreshTest, RemoteDatabaseProblemsAreOneWarning) {
  struct Case {
    std::string name;
    std::function<void(StateHome&)> damage;
    std::int64_t warnings;
  };
  // An absent remote file costs nothing. Every damaged form costs exactly one warning.
  const std::vector<Case> cases = {
      {"absent", [](StateHome& h) { std::filesystem::remove(h.remotePath()); }, 0},
      {"not a database",
       [](StateHome& h) { ASSERT_TRUE(h.WriteFile("remote.sqlite", "not sqlite at all")); }, 1},
      {"empty file", [](StateHome& h) { ASSERT_TRUE(h.WriteFile("remote.sqlite", "")); }, 1},
      {"a directory",
       [](StateHome& h) {
         std::filesystem::remove(h.remotePath());
         std::filesystem::create_directory(h.remotePath());
       },
       1},
      {"NULL created_at",
       [](StateHome& h) {
         // The check below expects j1 and j2 alone, so this damage drops every shadow, rj1
         // included.
         ASSERT_TRUE(h.AddShadow({.remote_id = "rA", .remote_job_id = "rj2", .created_at = {}}));
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    StateHome home(dir.path());
    buildHome(home, JournalMode::Rollback);
    c.damage(home);
    Querier q(home.config());
    RefreshResult res = q.Refresh(ample(), {});
    EXPECT_EQ(res.Warnings, c.warnings);
    EXPECT_TRUE(res.JobsOK);
    EXPECT_THAT(ids(res.Jobs), ElementsAreArray({"j1", "j2"}));
    // The job database stays in sqlite mode whatever happens to the remote one.
    EXPECT_EQ(res.Mode, "sqlite");
  }
}

// A job database that is damaged or not a database at all sends the pass to
// the mirrors, promptly, and stays exactly as it was.
TEST(RefreshTest, DamagedJobDatabaseFallsBackAndStaysUntouched) {
  struct Case {
    std::string name;
    std::function<void(StateHome&)> damage;
  };
  // The returned damage replaces the job database file with the given bytes.
  auto replaceWith = [](std::string content) {
    return [content](StateHome& h) {
      std::filesystem::remove(h.dbPath());
      ASSERT_TRUE(h.WriteFile("jobs.sqlite", content));
    };
  };
  std::string noise;
  // 20000 bytes from a fixed formula, so every run sees the same content.
  for (int i = 0; i < 20000; ++i) noise += static_cast<char>((i * 7919 + 13) % 256);
  const std::vector<Case> cases = {
      {"empty file", replaceWith("")},
      {"random bytes", replaceWith(noise)},
      {"header only", replaceWith(std::string("SQLite format 3\0", 16) + noise.substr(0, 84))},
      {"truncated rollback",
       [](StateHome& h) {
         // Adding events 4 through 3000 grows the file well past 8192 bytes before it is cut
         // short.
         ASSERT_TRUE(h.AddMetricEvents("j1", 4, 3000));
         std::filesystem::resize_file(h.dbPath(), 8192);
       }},
      {"truncated WAL",
       [](StateHome& h) {
         std::filesystem::remove(h.dbPath());
         ASSERT_TRUE(h.CreateJobsDB(JournalMode::WAL));
         ASSERT_TRUE(h.AddMetricEvents("j1", 1, 3000));
         std::filesystem::resize_file(h.dbPath(), 8192);
       }},
      {"directory",
       [](StateHome& h) {
         std::filesystem::remove(h.dbPath());
         std::filesystem::create_directory(h.dbPath());
       }},
      {"fifo",
       [](StateHome& h) {
         std::filesystem::remove(h.dbPath());
         // A FIFO could block an open for reading, so the pass must refuse it and still finish
         // promptly.
         ASSERT_EQ(::mkfifo(h.dbPath().c_str(), 0600), 0);
       }},
      {"no tables",
       [](StateHome& h) { ASSERT_TRUE(h.ExecJobsDB("DROP TABLE jobs; DROP TABLE events")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    StateHome home(dir.path());
    buildHome(home, JournalMode::Rollback);
    c.damage(home);
    // The snapshot is taken after the damage, so only changes made by the querier show up.
    auto before = testing::SnapshotDir(dir.path());
    {
      Querier q(home.config());
      RefreshRequest req;
      req.Targets = {"j1"};
      RefreshResult res = q.Refresh(ample(), req);
      EXPECT_FALSE(res.Stale);
      EXPECT_TRUE(res.Fallback);
      EXPECT_EQ(res.Mode, "fallback");
      // The mirror events must all be there; the check does not rule out more.
      EXPECT_THAT(eventIDs(res, "j1"), ::testing::IsSupersetOf(mirrorEvents));
    }
    EXPECT_EQ(testing::SnapshotDir(dir.path()), before);
  }
}

// Each pass starts afresh: a database that appears, recovers or is
// unlocked is used by the next pass.
TEST(RefreshTest, LaterPassesPickUpARecoveredDatabase) {
  testing::TempDir dir;
  StateHome home(dir.path());
  // The querier exists before any database does, and the same querier is used for every pass
  // below.
  Querier q(home.config());
  RefreshRequest req;
  req.Targets = {"j1"};

  // A home with nothing in it gives an empty fallback.
  RefreshResult first = q.Refresh(ample(), req);
  EXPECT_EQ(first.Mode, "fallback");
  EXPECT_TRUE(first.Empty);

  buildHome(home, JournalMode::Rollback);
  auto lock = testing::DBLock::Hold(home.dbPath());
  ORVIK_ASSERT_OK(lock);
  RefreshResult locked = q.Refresh(ample(), req);
  // The lock is held during this pass, so it reports stale.
  EXPECT_TRUE(locked.Stale);
  (*lock)->Release();

  // After the release, the same querier reads the database normally.
  RefreshResult ok = q.Refresh(ample(), req);
  EXPECT_FALSE(ok.Stale);
  EXPECT_EQ(ok.Mode, "sqlite");
  EXPECT_THAT(eventIDs(ok, "j1"), ElementsAreArray(dbEvents));
}

}  // namespace
}  // namespace orvik::monitor
