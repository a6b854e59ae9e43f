/*
 * Exercises how shadow rows are read from a remote SQLite database and turned into jobs: pulling
 * string fields out of raw payload JSON, projecting rows into job summaries, and LoadRemoteShadows
 * keeping only live rows of each remote's current epoch, oldest first. The fixture builds the
 * database in a temporary directory through StateHome, adds remotes with their epochs, then adds
 * shadows. Failure tests damage or lock the database and check both the error text and that the
 * load left the directory unchanged.
 */
#include "monitor/sources/remote_shadows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "fixtures/assert_ok.h"
#include "fixtures/db_lock.h"
#include "fixtures/state_home.h"

namespace orvik::monitor {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using testing::FailsWith;
using ::testing::IsEmpty;
using testing::JournalMode;
using testing::ShadowSpec;
using testing::StateHome;

// The match is plain text and not a JSON parse. Only `"key":"` written with no spaces starts a
// value, so spaced colons, numbers and a differently cased key all give empty. The first match
// wins, even inside a nested object ("inner"). Escapes come back as their raw bytes, and an
// unterminated string runs to the end of the payload. "username" does not match "name" because the
// quote before the key is part of the pattern.
TEST(ExtractPayloadTest, RecognisesOnlyTheExactLayoutAndKeepsRawBytes) {
  struct Case {
    std::string payload;
    std::string key;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"", "name", ""},
      {R"({"name":"train"})", "name", "train"},
      {R"({"name": "train"})", "name", ""},
      {R"({"name" :"train"})", "name", ""},
      {R"({"name":42})", "name", ""},
      {R"({"name":"say \"hi\""})", "name", R"(say \"hi\")"},
      {R"({"name":"a\nb"})", "name", R"(a\nb)"},
      {R"({"spec":{"name":"inner"},"name":"outer"})", "name", "inner"},
      {R"({"username":"u","name":"n"})", "name", "n"},
      {R"({"name":"unterminated)", "name", "unterminated"},
      {R"({"name":"")", "name", ""},
      {R"({"command":"python -c \"x\" run"})", "command", R"(python -c \"x\" run)"},
      {R"({"Name":"x"})", "name", ""},
  };
  // The payload is streamed on failure so that the failing case can be told apart.
  for (const Case& c : cases) {
    EXPECT_EQ(extractPayloadString(c.payload, c.key), c.want) << c.payload;
  }
  // Both wrappers read their own key from the same payload, whatever order the keys come in.
  EXPECT_EQ(extractPayloadName(R"({"command":"run","name":"n"})"), "n");
  EXPECT_EQ(extractPayloadCommand(R"({"command":"run","name":"n"})"), "run");
}

// Each row field maps onto the matching summary field, and every result is marked as a shadow. The
// row's StateEpoch has no counterpart in the summary that is compared.
TEST(ProjectShadowsTest, ShadowsBecomeRemoteJobs) {
  std::vector<ShadowRow> rows = {
      {.RemoteID = "rA",
       .JobID = "j1",
       .Status = "running",
       .Name = "n",
       .Command = "c",
       .UpdatedAt = "u",
       .CreatedAt = "c0",
       .StateEpoch = 3},
      {.RemoteID = "rB", .JobID = "j2"},
  };
  std::vector<JobSummary> jobs = ProjectShadows(rows);
  ASSERT_EQ(jobs.size(), 2u);
  JobSummary want;
  want.JobID = "j1";
  want.Name = "n";
  want.Command = "c";
  want.Status = "running";
  want.CreatedAt = "c0";
  want.UpdatedAt = "u";
  want.RemoteID = "rA";
  want.Shadow = true;
  EXPECT_EQ(jobs[0], want);
  // The second row was given no status, so the projection shows it as "submitting".
  EXPECT_EQ(jobs[1].Status, "submitting");
  EXPECT_TRUE(jobs[1].Shadow);
  EXPECT_THAT(ProjectShadows({}), IsEmpty());
}

class RemoteShadowsTest : public ::testing::Test {
 protected:
  // The two remotes sit at different current epochs, rA at 2 and rB at 1, so whether a shadow
  // counts depends on its own remote.
  void SetUp() override {
    ORVIK_ASSERT_OK(home.CreateRemoteDB());
    ORVIK_ASSERT_OK(home.AddRemote({.remote_id = "rA", .state_epoch = 2}));
    ORVIK_ASSERT_OK(home.AddRemote({.remote_id = "rB", .state_epoch = 1}));
  }

  testing::TempDir dir;
  StateHome home{dir.path()};
};

// Passes -1 as the row limit and sets no deadline; the tests here expect every live row back.
Result<RemoteShadows> loadAll(const std::string& path) {
  return LoadRemoteShadows(path, -1, NoDeadline);
}

std::vector<std::string> jobIDs(const std::vector<ShadowRow>& rows) {
  std::vector<std::string> out;
  for (const ShadowRow& r : rows) out.push_back(r.JobID);
  return out;
}

// Tracing the rows: old-epoch is dropped because rA is at epoch 2, no-remote is dropped because
// there is no row for rC, and suppressed and superseded are dead rows. The three left sort by
// created_at as 08:00, 10:00 and 12:00, whatever order they were inserted in.
TEST_F(RemoteShadowsTest, OnlyLiveShadowsOfTheCurrentEpochOldestFirst) {
  auto shadow = [](std::string remote, std::string job, std::int64_t epoch, std::string created) {
    return ShadowSpec{.remote_id = std::move(remote),
                      .remote_job_id = std::move(job),
                      .created_at = std::move(created),
                      .state_epoch = epoch};
  };
  ShadowSpec suppressed = shadow("rA", "suppressed", 2, "2024-01-01T10:00:01Z");
  suppressed.suppressed_at = "2024-01-01T11:00:00Z";
  ShadowSpec superseded = shadow("rA", "superseded", 2, "2024-01-01T10:00:02Z");
  superseded.superseded_at = "2024-01-01T11:00:00Z";
  for (const ShadowSpec& s : {
           shadow("rA", "newest", 2, "2024-01-01T12:00:00Z"),
           shadow("rA", "old-epoch", 1, "2024-01-01T09:00:00Z"),
           shadow("rB", "oldest", 1, "2024-01-01T08:00:00Z"),
           shadow("rC", "no-remote", 1, "2024-01-01T08:30:00Z"),
           shadow("rA", "middle", 2, "2024-01-01T10:00:00Z"),
           suppressed,
           superseded,
       }) {
    ORVIK_ASSERT_OK(home.AddShadow(s));
  }
  auto rows = loadAll(home.remotePath());
  ORVIK_ASSERT_OK(rows);
  EXPECT_THAT(jobIDs(rows->Rows), ElementsAre("oldest", "middle", "newest"));
}

TEST_F(RemoteShadowsTest, RowFieldsAndPayload) {
  ORVIK_ASSERT_OK(home.AddShadow({.remote_id = "rA",
                                  .remote_job_id = "j1",
                                  .status = "completed",
                                  .payload_json = R"({"name":"train","command":"run.sh"})",
                                  .created_at = "2024-01-01T10:00:00Z",
                                  .updated_at = "2024-01-01T10:05:00Z",
                                  .state_epoch = 2}));
  // A null payload and an empty status give empty Name, Command and Status. The loader does not
  // turn an empty status into "submitting" the way projection does.
  ORVIK_ASSERT_OK(home.AddShadow({.remote_id = "rA",
                                  .remote_job_id = "j2",
                                  .status = "",
                                  .payload_json = std::nullopt,
                                  .created_at = "2024-01-01T10:00:01Z",
                                  .state_epoch = 2}));
  auto rows = loadAll(home.remotePath());
  ORVIK_ASSERT_OK(rows);
  ASSERT_EQ(rows->Rows.size(), 2u);
  EXPECT_EQ(rows->Rows[0], (ShadowRow{.RemoteID = "rA",
                                      .JobID = "j1",
                                      .Status = "completed",
                                      .Name = "train",
                                      .Command = "run.sh",
                                      .UpdatedAt = "2024-01-01T10:05:00Z",
                                      .CreatedAt = "2024-01-01T10:00:00Z",
                                      .StateEpoch = 2}));
  EXPECT_EQ(rows->Rows[1].Name, "");
  EXPECT_EQ(rows->Rows[1].Command, "");
  EXPECT_EQ(rows->Rows[1].Status, "");
}

// One unreadable live row hides every shadow; dead rows are never read.
TEST_F(RemoteShadowsTest, UnreadableLiveRowFailsTheLoad) {
  struct Case {
    std::string column;
    std::function<void(ShadowSpec&)> damage;
  };
  const std::vector<Case> cases = {
      {"created_at", [](ShadowSpec& s) { s.created_at.reset(); }},
      {"updated_at", [](ShadowSpec& s) { s.updated_at.reset(); }},
      {"status", [](ShadowSpec& s) { s.status.reset(); }},
      {"remote_job_id", [](ShadowSpec& s) { s.remote_job_id.reset(); }},
  };
  // The table is emptied on each pass, so every case starts from one good row and one damaged row.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    ORVIK_ASSERT_OK(home.ExecRemoteDB("DELETE FROM remote_shadows"));
    ORVIK_ASSERT_OK(home.AddShadow({.remote_id = "rA", .remote_job_id = "good", .state_epoch = 2}));
    ShadowSpec bad{.remote_id = "rA", .remote_job_id = "bad", .state_epoch = 2};
    c.damage(bad);
    ORVIK_ASSERT_OK(home.AddShadow(bad));
    // The error names the column whose value was missing.
    EXPECT_THAT(loadAll(home.remotePath()), FailsWith(c.column));

    // The same damage on a suppressed row does not matter.
    ORVIK_ASSERT_OK(
        home.ExecRemoteDB("UPDATE remote_shadows SET suppressed_at = 'x' WHERE "
                          "remote_job_id IS NULL OR remote_job_id = 'bad'"));
    auto rows = loadAll(home.remotePath());
    ORVIK_ASSERT_OK(rows);
    EXPECT_THAT(jobIDs(rows->Rows), ElementsAre("good"));
  }
}

// Each case gets a fresh home of its own, so damage done by one case cannot leak into the next.
TEST_F(RemoteShadowsTest, BrokenDatabasesFail) {
  struct Case {
    std::string name;
    std::function<void(StateHome&)> damage;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"missing", [](StateHome& h) { std::filesystem::remove(h.remotePath()); },
       "unable to open database file"},
      {"not a database",
       [](StateHome& h) { ASSERT_TRUE(h.WriteFile("remote.sqlite", std::string(4096, 'x'))); },
       "file is not a database"},
      {"no remotes table", [](StateHome& h) { ASSERT_TRUE(h.ExecRemoteDB("DROP TABLE remotes")); },
       "no such table: remotes"},
      {"column missing",
       [](StateHome& h) {
         ASSERT_TRUE(h.ExecRemoteDB("ALTER TABLE remote_shadows DROP COLUMN superseded_at"));
       },
       "no such column"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir d;
    StateHome h(d.path());
    ORVIK_ASSERT_OK(h.CreateRemoteDB());
    c.damage(h);
    // Comparing snapshots shows that a failed load creates nothing. In the missing case, for
    // example, no new empty database is left behind.
    auto before = testing::SnapshotDir(d.path());
    EXPECT_THAT(loadAll(h.remotePath()), FailsWith(c.message));
    EXPECT_EQ(testing::SnapshotDir(d.path()), before);
  }
}

// A locked remote database fails with the lock's own error, as a busy
// condition. It is opened with no busy time-out; that such a connection
// does not wait at all is shown with a fake clock in the ReadOnlyDB tests.
TEST_F(RemoteShadowsTest, LockedDatabaseFailsAsBusy) {
  // The lock is held for the whole test, so the load meets it straight away.
  auto lock = testing::DBLock::Hold(home.remotePath());
  ORVIK_ASSERT_OK(lock);
  auto read = loadAll(home.remotePath());
  EXPECT_THAT(read, FailsWith("database is locked"));
  // error() is read only when the load failed, which keeps a wrong success from ending the test
  // here.
  if (!read.ok()) {
    EXPECT_EQ(read.error().kind(), ErrorKind::Busy);
  }
}

// The database is in WAL mode but no connection has it open. The snapshot check shows that the
// read leaves no -wal or -shm file behind and changes nothing else in the directory.
TEST(RemoteShadowsWALTest, UnopenedWALDatabaseIsReadWithoutTrace) {
  testing::TempDir dir;
  StateHome home(dir.path());
  ORVIK_ASSERT_OK(home.CreateRemoteDB(JournalMode::WAL));
  ORVIK_ASSERT_OK(home.AddRemote({.remote_id = "rA"}));
  ORVIK_ASSERT_OK(home.AddShadow({.remote_id = "rA", .remote_job_id = "j1"}));
  auto before = testing::SnapshotDir(dir.path());
  auto rows = loadAll(home.remotePath());
  ORVIK_ASSERT_OK(rows);
  EXPECT_THAT(jobIDs(rows->Rows), ElementsAre("j1"));
  EXPECT_EQ(testing::SnapshotDir(dir.path()), before);
}

}  // namespace
}  // namespace orvik::monitor
