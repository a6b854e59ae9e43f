// The monitor when the job database cannot be used: only the event mirrors
// (fallback mode), or a database that a writer holds locked; and a WAL
// database whose service writes in ways the reader must not miss.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include <SQLiteCpp/Database.h>

#include "e2e/monitor_harness.h"
#include "e2e/panels.h"
#include "fixtures/db_lock.h"

namespace orvik::e2e {
namespace {

TEST(E2ESources, FallbackListsAndChartsTheEventMirrors) {
  orvik::testing::TempDir dir("orvik-e2e");
  const std::string home = dir.Join("home");
  ASSERT_TRUE(WriteDemoSnapshot(home));
  const ListedJob train = ExpectedJobList(home).at(0);
  const auto progress = LatestValue(home, train.id, "progress", "current");
  const auto loss = LatestValue(home, train.id, "metric", "loss");
  ASSERT_TRUE(progress && loss);
  for (const char* db : {"jobs.sqlite", "remote.sqlite"}) std::filesystem::remove(home + "/" + db);
  const std::vector<std::string> ids = MirrorJobIDs(home);
  ASSERT_GT(ids.size(), 3u);

  auto tm = StartMonitor(home, 160, 48);
  ASSERT_TRUE(tm);
  // The status line is the bottom of the frame: a capture can see the jobs
  // panel of the first frame before the terminal has taken in the rest.
  const std::string jobsTitle = "Jobs (" + std::to_string(ids.size()) + ")";
  ASSERT_TRUE(
      tm->WaitUntil("the jobs panel and the status line of fallback mode", [&](const Screen& sc) {
        return sc.Contains(jobsTitle) &&
               StatusLine(sc).find(" · mode: fallback · fallback · ") != std::string::npos;
      }));
  const Screen s = tm->last();
  EXPECT_TRUE(s.Contains("mode fallback")) << s.text();
  EXPECT_TRUE(s.Contains("other " + std::to_string(ids.size()))) << s.text();
  // Named by their ids, in id order, status unknown.
  const auto rows = JobRows(s);
  ASSERT_GE(rows.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NE(rows[i].find(ids[i]), std::string::npos) << rows[i];
    EXPECT_TRUE(rows[i].ends_with(" unknown")) << rows[i];
  }

  // The training job's series come from its mirror.
  const auto at = std::find(ids.begin(), ids.end(), train.id);
  ASSERT_NE(at, ids.end());
  for (auto i = ids.begin(); i != at; ++i) ASSERT_TRUE(tm->Keys({"j"}));
  ASSERT_TRUE(tm->WaitUntil("the mirror's progress and loss", [&](const Screen& sc) {
    auto p = MetricValue(sc, "progress.current");
    auto l = MetricValue(sc, "loss");
    return SelectedID(sc) == train.id && p == *progress && l &&
           std::abs(*l - *loss) <= std::abs(*loss) * 1e-3;
  }));
  EXPECT_TRUE(ChartBox(tm->last(), "accuracy")) << tm->last().text();
}

// A writer holding the database locked makes every pass stale: the monitor
// says so, keeps what it has, and recovers once the lock is gone.
TEST(E2ESources, LockedDatabaseIsShownStaleUntilTheLockGoes) {
  orvik::testing::TempDir dir("orvik-e2e");
  std::filesystem::create_directories(dir.Join("home"));
  orvik::testing::StateHome sh(dir.Join("home"));
  ASSERT_TRUE(sh.CreateJobsDB(orvik::testing::JournalMode::Rollback));
  auto alpha = orvik::testing::MakeJob("alpha", "running");
  alpha.name = "alpha-train";
  ASSERT_TRUE(sh.AddJobs({alpha, orvik::testing::MakeJob("beta", "completed")}));
  ASSERT_TRUE(sh.AddMetricEvents("alpha", 1, 20, "loss"));

  auto lock = orvik::testing::DBLock::Hold(sh.dbPath());
  ASSERT_TRUE(lock) << lock.error().message();
  auto tm = StartMonitor(sh.home(), 120, 30);
  ASSERT_TRUE(tm);
  // The first pass waits for the lock until its deadline: meanwhile the
  // monitor says it is loading.
  ASSERT_TRUE(tm->WaitForText("loading jobs…"));
  auto stale = [](const Screen& s) {
    return StatusLine(s).find(" · stale · ") != std::string::npos;
  };
  ASSERT_TRUE(tm->WaitUntil("a stale pass", stale));
  EXPECT_TRUE(tm->last().Contains("no jobs found")) << tm->last().text();
  EXPECT_NE(StatusLine(tm->last()).find("mode: sqlite"), std::string::npos);

  (*lock)->Release();
  ASSERT_TRUE(tm->WaitUntil("jobs without staleness", [&](const Screen& s) {
    return s.Contains("Jobs (2)") && !stale(s) && MetricValue(s, "loss");
  }));

  // Locked again while the monitor has jobs: they stay on screen.
  auto again = orvik::testing::DBLock::Hold(sh.dbPath());
  ASSERT_TRUE(again) << again.error().message();
  ASSERT_TRUE(tm->WaitUntil("a stale pass", stale));
  EXPECT_TRUE(tm->last().Contains("Jobs (2)")) << tm->last().text();
  EXPECT_TRUE(tm->last().Contains("alpha-train"));
  EXPECT_TRUE(tm->last().Contains("  ·  stale")) << "the header says so too";
  (*again)->Release();
  ASSERT_TRUE(tm->WaitUntil("the stale mark to go", [&](const Screen& s) { return !stale(s); }));
}

// A WAL job database that a service keeps open: the monitor keeps its
// connection, and what the service writes must reach the screen whatever
// the row or the service's files look like.
struct ServiceHome {
  orvik::testing::TempDir dir{"orvik-e2e"};
  orvik::testing::StateHome sh{dir.Join("home")};
  std::optional<SQLite::Database> service;

  // The service opens the database and reads it once, so that its -wal and
  // -shm exist.
  void startService() {
    service.emplace(sh.dbPath(), SQLite::OPEN_READWRITE);
    service->exec("SELECT count(*) FROM jobs");
  }
};

// A row that holds a value too large to load (notes of 200 000 bytes),
// renamed to a name of the same length.
TEST(E2ESources, ASameSizeEditOfARowWithALargeValueShows) {
  ServiceHome h;
  std::filesystem::create_directories(h.sh.home());
  ASSERT_TRUE(h.sh.CreateJobsDB(orvik::testing::JournalMode::WAL));
  ASSERT_TRUE(h.sh.AddJobs({orvik::testing::MakeJob("n00004", "running")}));
  ASSERT_TRUE(h.sh.ExecJobsDB("UPDATE jobs SET notes = substr(hex(zeroblob(100000)), 1, 200000)"));
  h.startService();
  auto tm = StartMonitor(h.sh.home(), 120, 30);
  ASSERT_TRUE(tm);
  ASSERT_TRUE(tm->WaitForText("n00004"));
  h.service->exec("UPDATE jobs SET name = 'z00004' WHERE job_id = 'n00004'");
  ASSERT_TRUE(tm->WaitUntil("the new name", [](const Screen& s) { return s.Contains("z00004"); }));
}

// The service's -shm deleted under the monitor; the next service makes a
// new one and writes through it.
TEST(E2ESources, ADeletedShmIsFollowedToTheNextOne) {
  ServiceHome h;
  std::filesystem::create_directories(h.sh.home());
  ASSERT_TRUE(h.sh.CreateJobsDB(orvik::testing::JournalMode::WAL));
  auto alpha = orvik::testing::MakeJob("alpha", "running");
  alpha.name = "alpha-one";
  ASSERT_TRUE(h.sh.AddJobs({alpha}));
  h.startService();
  auto tm = StartMonitor(h.sh.home(), 120, 30);
  ASSERT_TRUE(tm);
  ASSERT_TRUE(tm->WaitForText("alpha-one"));
  ASSERT_TRUE(std::filesystem::remove(h.sh.dbPath() + "-shm"));
  // The monitor's shared lock keeps the stopping service from removing its
  // -wal; the next one builds a new -shm from it.
  h.service.reset();
  h.startService();
  ASSERT_TRUE(std::filesystem::exists(h.sh.dbPath() + "-shm"));
  h.service->exec("UPDATE jobs SET name = 'alpha-two' WHERE job_id = 'alpha'");
  ASSERT_TRUE(
      tm->WaitUntil("the new name", [](const Screen& s) { return s.Contains("alpha-two"); }));
  EXPECT_EQ(StatusLine(tm->last()).find(" · stale · "), std::string::npos);
}

}  // namespace
}  // namespace orvik::e2e
