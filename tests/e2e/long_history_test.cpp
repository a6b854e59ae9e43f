// A running job with a million events: the monitor shows its newest point
// within seconds of start-up, because a backlog is read pass after pass
// without waiting for the timer, and the job list with its counts at once.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "e2e/monitor_harness.h"
#include "e2e/panels.h"

namespace orvik::e2e {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t historyEvents = 1000000;
// The bound a user would accept for a history this long, on this 2-core box
// with other tests running beside it.
constexpr auto newestPointBound = 15s;

TEST(E2ELongHistory, NewestPointOfAMillionEventsShowsWithinTheBound) {
  orvik::testing::TempDir dir("orvik-e2e");
  orvik::testing::StateHome home(dir.path());
  ASSERT_TRUE(home.CreateJobsDB(orvik::testing::JournalMode::WAL).ok());
  ASSERT_TRUE(home.AddJob(orvik::testing::MakeJob("long-run", "running")).ok());
  // Every event reports loss 0.5 but the last, so the metrics panel shows
  // 7.25 only once the newest event has been read.
  const std::string n = std::to_string(historyEvents);
  ASSERT_TRUE(
      home.ExecJobsDB("PRAGMA synchronous = OFF; BEGIN; "
                      "WITH RECURSIVE s(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM s WHERE k < " +
                      n +
                      ") INSERT INTO events(event_id, job_id, seq, type, level, data_json, source, "
                      "created_at) SELECT 'e' || k, 'long-run', k, 'metric', 'info', "
                      "'{\"_step\":' || k || ',\"loss\":' || (CASE WHEN k = " +
                      n +
                      " THEN '7.25' ELSE '0.5' END) || '}', 'worker', '2024-01-01T10:00:00Z' "
                      "FROM s; COMMIT")
          .ok());

  const auto start = std::chrono::steady_clock::now();
  auto tm = StartMonitor(home.home(), 160, 48);
  ASSERT_TRUE(tm);
  ASSERT_TRUE(tm->WaitUntil(
      "the newest loss", [](const Screen& s) { return MetricValue(s, "loss") == 7.25; },
      newestPointBound + 10s));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, newestPointBound)
      << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  EXPECT_NE(tm->last().text().find("events " + n), std::string::npos) << tm->last().text();
}

}  // namespace
}  // namespace orvik::e2e
