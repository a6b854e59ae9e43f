// A remote shadow database that never ends: the local jobs still show, the
// monitor writes no temporary files, and it ends promptly however it is
// asked to, with the endless read still in flight.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "e2e/monitor_harness.h"
#include "e2e/os_probe.h"
#include "e2e/panels.h"

namespace orvik::e2e {
namespace {

using namespace std::chrono_literals;

// A hang guard: the fault it catches is a monitor that never ends. That a
// close stops the endless read at once, while it is in flight, is shown
// deterministically by HostileRemoteTest.CloseInterruptsTheRemoteRead.
constexpr auto exitBound = kWaitTimeout;

// Files the process holds open that have been deleted: SQLite's spilled
// temporary files look like this.
int deletedOpenFiles(int pid) {
  int n = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    std::error_code ec;
    const auto target = std::filesystem::read_symlink(entry.path(), ec);
    if (!ec && target.string().ends_with(" (deleted)")) ++n;
  }
  return n;
}

void writeHome(orvik::testing::StateHome& sh) {
  ASSERT_TRUE(sh.CreateJobsDB(orvik::testing::JournalMode::Rollback));
  auto alpha = orvik::testing::MakeJob("alpha", "running");
  alpha.name = "alpha-train";
  ASSERT_TRUE(sh.AddJobs({alpha, orvik::testing::MakeJob("beta", "completed")}));
  ASSERT_TRUE(orvik::testing::ExecSQLFile(
      sh.remotePath(),
      "CREATE TABLE remotes (remote_id TEXT, state_epoch INTEGER);"
      "INSERT INTO remotes VALUES ('r', 1);"
      "CREATE VIEW remote_shadows AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 "
      "FROM n) SELECT 'r' remote_id, 'rj'||i remote_job_id, 'running' status, '{}' payload_json, "
      "printf('%020d', i) created_at, 'u' updated_at, 1 state_epoch, NULL suppressed_at, "
      "NULL superseded_at FROM n;"));
}

TEST(E2EHostileRemote, EndlessRemoteShowsLocalJobsAndExitsAtOnce) {
  for (const std::string way : {"q", "SIGTERM"}) {
    SCOPED_TRACE(way);
    orvik::testing::TempDir dir("orvik-e2e");
    std::filesystem::create_directories(dir.Join("home"));
    orvik::testing::StateHome sh(dir.Join("home"));
    writeHome(sh);
    auto tm = StartMonitor(sh.home(), 120, 30);
    ASSERT_TRUE(tm);
    ASSERT_TRUE(tm->WaitForText("alpha-train"));
    EXPECT_TRUE(tm->last().Contains("Jobs (2)")) << tm->last().text();
    // The remote read runs out of time: one warning for as long as it does.
    ASSERT_TRUE(tm->WaitForText("warn 1"));
    auto pid = MonitorPid(*tm);
    ASSERT_TRUE(pid);
    EXPECT_EQ(deletedOpenFiles(*pid), 0);

    // Quit while a pass is inside the endless read (it spends most of its
    // time there).
    if (way == "q") {
      ASSERT_TRUE(tm->Keys({"q"}));
    } else {
      ASSERT_EQ(::kill(*pid, SIGTERM), 0);
    }
    EXPECT_TRUE(WaitForEnd(*pid, exitBound))
        << "still running after " << exitBound.count() << " ms";
    ASSERT_TRUE(tm->WaitForText(std::string(kExitMarker) + (way == "q" ? "0" : "1")));
  }
}

}  // namespace
}  // namespace orvik::e2e
