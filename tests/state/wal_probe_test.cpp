/*
 * Moves a jobs database through the states of its -wal file: none, junk bytes, a log its writer
 * has just reset, one committed insert, then after the last connection closes. WALHoldsFrames must
 * report true only for the log holding a commit.
 */
#include "state/wal_probe.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <filesystem>

#include "fixtures/assert_ok.h"
#include "fixtures/state_home.h"

namespace orvik {
namespace {

using testing::JournalMode;

TEST(WALProbeTest, OnlyALogWithFramesOfItsCurrentRoundHoldsCommits) {
  testing::TempDir dir;
  testing::StateHome home(dir.path());
  ORVIK_ASSERT_OK(home.CreateJobsDB(JournalMode::WAL));
  EXPECT_FALSE(WALHoldsFrames(home.dbPath())) << "no -wal file";

  ORVIK_ASSERT_OK(home.WriteFile("jobs.sqlite-wal", std::string(5000, '\x37')));
  EXPECT_FALSE(WALHoldsFrames(home.dbPath())) << "not a log";

  {
    SQLite::Database writer(home.dbPath(), SQLite::OPEN_READWRITE);
    // With automatic checkpoints off, the insert's frames stay in the log until the writer closes.
    writer.exec("PRAGMA wal_autocheckpoint = 0");
    writer.exec("SELECT count(*) FROM jobs");
    EXPECT_FALSE(WALHoldsFrames(home.dbPath())) << "a log reset by its writer";
    writer.exec(
        "INSERT INTO events (event_id, job_id, seq, type, level, data_json, source, "
        "created_at) VALUES ('e', 'j', 1, 'metric', 'info', '{}', 's', 't')");
    EXPECT_TRUE(WALHoldsFrames(home.dbPath())) << "a commit in the log";
  }
  EXPECT_FALSE(std::filesystem::exists(home.dbPath() + "-wal")) << "checkpointed on close";
  EXPECT_FALSE(WALHoldsFrames(home.dbPath()));
}

}  // namespace
}  // namespace orvik
