// Warnings in a real terminal: a job row the monitor cannot read is one
// warning however many refreshes skip it, and "w" says which row and why.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/monitor_harness.h"

namespace orvik::e2e {
namespace {

TEST(E2EWarnings, ARowSkippedOnEveryRefreshIsOneWarningThatWNames) {
  orvik::testing::TempDir dir("orvik-e2e");
  std::filesystem::create_directories(dir.Join("home"));
  orvik::testing::StateHome sh(dir.Join("home"));
  ASSERT_TRUE(sh.CreateJobsDB(orvik::testing::JournalMode::Rollback));
  auto alpha = orvik::testing::MakeJob("alpha", "running");
  alpha.name = "alpha-train";
  ASSERT_TRUE(sh.AddJobs({alpha, orvik::testing::MakeJob("broken", "running")}));
  ASSERT_TRUE(sh.ExecJobsDB("UPDATE jobs SET pid = 'locked' WHERE job_id = 'broken'"));
  ASSERT_TRUE(sh.AddMetricEvents("alpha", 1, 3));

  auto tm = StartMonitor(sh.home(), 120, 30);
  ASSERT_TRUE(tm);
  ASSERT_TRUE(tm->WaitForText("alpha-train"));
  ASSERT_TRUE(tm->WaitForText("warn 1"));
  ASSERT_TRUE(tm->Keys({"w"}));
  ASSERT_TRUE(tm->WaitForText("Warnings · newest last"));
  ASSERT_TRUE(tm->WaitForText("column pid"));
  EXPECT_TRUE(tm->last().Contains("converting \"locked\" to int64")) << tm->last().text();

  // Refreshes go on (the new events show) and the skipped row stays one.
  ASSERT_TRUE(sh.AddMetricEvents("alpha", 4, 40));
  ASSERT_TRUE(tm->WaitForText("evt 43"));
  ASSERT_TRUE(sh.AddMetricEvents("alpha", 44, 1));
  ASSERT_TRUE(tm->WaitForText("evt 44"));
  EXPECT_TRUE(tm->last().Contains("warn 1")) << tm->last().text();
  EXPECT_FALSE(tm->last().Contains("warn 2")) << tm->last().text();
}

}  // namespace
}  // namespace orvik::e2e
