// A running job with a million events: the monitor reaches its newest point,
// a backlog read pass after pass, and shows the job with its whole count.
// How long the catch-up takes is a budget of the benchmarks
// (refresh/catch_up_1M_event_job), not of this test.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "e2e/monitor_harness.h"
#include "e2e/panels.h"

namespace orvik::e2e {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t historyEvents = 1000000;
// A hang guard: far beyond the catch-up's budget, for a machine loaded with
// other tests.
constexpr auto newestPointGuard = 4min;

TEST(E2ELongHistory, NewestPointOfAMillionEventsShows) {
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

  auto tm = StartMonitor(home.home(), 160, 48);
  ASSERT_TRUE(tm);
  // The metrics panel has the newest value at once (a running job's newest
  // events are read on every pass); the chart's title has it only once the
  // series has caught up with the backlog.
  ASSERT_TRUE(tm->WaitUntil(
      "the newest point charted and the whole count",
      [&](const Screen& s) {
        return MetricValue(s, "loss") == 7.25 &&
               s.text().find("loss  long-run: 7.25") != std::string::npos &&
               s.text().find("events " + n) != std::string::npos;
      },
      newestPointGuard));
}

}  // namespace
}  // namespace orvik::e2e
