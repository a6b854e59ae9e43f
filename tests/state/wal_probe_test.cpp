#include "state/wal_probe.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <filesystem>

#include "fixtures/assert_ok.h"
#include "fixtures/state_home.h"

namespace orvik {
namespace {

using testing::JournalMode;

TEST(WALProbeTest, OnlyAnUnopenedWALDatabaseNeedsImmutableReads) {
  testing::TempDir dir;
  testing::StateHome home(dir.path());

  EXPECT_FALSE(IsWALWithoutShm(home.dbPath())) << "missing file";

  ORVIK_ASSERT_OK(home.WriteFile("jobs.sqlite", std::string(100, '\x02')));
  EXPECT_FALSE(IsWALWithoutShm(home.dbPath())) << "not a database";

  ORVIK_ASSERT_OK(home.WriteFile("jobs.sqlite", ""));
  EXPECT_FALSE(IsWALWithoutShm(home.dbPath())) << "empty file";
  std::filesystem::remove(home.dbPath());

  ORVIK_ASSERT_OK(home.CreateJobsDB(JournalMode::Rollback));
  EXPECT_FALSE(IsWALWithoutShm(home.dbPath())) << "rollback journal";
  std::filesystem::remove(home.dbPath());

  ORVIK_ASSERT_OK(home.CreateJobsDB(JournalMode::WAL));
  EXPECT_TRUE(IsWALWithoutShm(home.dbPath())) << "WAL, no writer";

  SQLite::Database writer(home.dbPath(), SQLite::OPEN_READWRITE);
  writer.exec("SELECT count(*) FROM jobs");
  EXPECT_FALSE(IsWALWithoutShm(home.dbPath())) << "WAL with a writer";
}

}  // namespace
}  // namespace orvik
