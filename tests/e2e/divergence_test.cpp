// A pinned run whose loss turns NaN: the monitor shows NaN as the latest
// value, marks the job in the list, and with the bell on rings exactly once.
//
// Every event is dated an hour ahead, so the job is never quiet long enough
// to count as stalled; each step waits for what the screen shows.

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <algorithm>
#include <string>

#include "e2e/monitor_harness.h"
#include "e2e/panels.h"
#include "fixtures/state_home.h"

namespace orvik::e2e {
namespace {

constexpr const char* kJobID = "div-1";
constexpr const char* kName = "diverging-run";

// A "metric" event of the job with the loss as the writer spelt it.
void addLoss(SQLite::Database& service, int seq, const std::string& loss) {
  service.exec(
      "INSERT INTO events (event_id, job_id, seq, type, level, data_json, source, created_at) "
      "VALUES ('" +
      std::string(kJobID) + "-" + std::to_string(seq) + "', '" + kJobID + "', " +
      std::to_string(seq) + ", 'metric', 'info', '{\"loss\": " + loss +
      ", \"_step\": " + std::to_string(seq) +
      "}', 'worker', strftime('%Y-%m-%dT%H:%M:%fZ', 'now', '+3600 seconds'))");
}

bool lossReads(const Screen& s, const std::string& value) {
  const auto box = s.FindBox("Metrics");
  if (!box) return false;
  const std::vector<std::string> lines = s.BoxLines(*box);
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.rfind("loss ", 0) == 0 && line.find(" " + value) != std::string::npos;
  });
}

TEST(E2EDivergence, FiveNaNLossesShowAsNaNMarkTheJobAndRingOnce) {
  orvik::testing::TempDir dir("orvik-e2e");
  const std::string home = dir.path();
  orvik::testing::StateHome state(home);
  ASSERT_TRUE(state.CreateJobsDB().ok());
  orvik::testing::JobRow job = orvik::testing::MakeJob(kJobID, "running");
  job.name = kName;
  job.started_at = "2024-01-01T10:00:00Z";
  ASSERT_TRUE(state.AddJob(job).ok());
  // Kept open for the whole test, as a running service keeps its database.
  SQLite::Database service(state.dbPath(), SQLite::OPEN_READWRITE);
  int seq = 0;
  for (const char* loss : {"0.9", "0.7", "0.6", "0.55", "0.5"}) addLoss(service, ++seq, loss);

  auto tm = StartMonitor(home, 160, 48);
  ASSERT_TRUE(tm);
  const std::string out = dir.Join("pane.out");
  ASSERT_TRUE(tm->PipeOutput(out));
  ASSERT_TRUE(
      tm->WaitUntil("the finite loss", [](const Screen& s) { return lossReads(s, "0.5"); }));
  ASSERT_TRUE(tm->Keys({"Enter"}));  // pin the selected job
  ASSERT_TRUE(tm->Type("b"));
  ASSERT_TRUE(tm->WaitForText(" · bell · "));
  const std::size_t bellOnAt = FileSize(out);

  // A pass after the bell came on has seen the run healthy: a job added now
  // shows only once such a pass has been drawn.
  int markers = 0;
  auto awaitAPass = [&]() {
    const std::string id = "marker-" + std::to_string(++markers);
    EXPECT_TRUE(
        orvik::testing::InsertJobs(service, {orvik::testing::MakeJob(id, "completed")}).ok());
    return tm->WaitForText("Jobs (" + std::to_string(markers + 1) + ")");
  };
  ASSERT_TRUE(awaitAPass());
  EXPECT_FALSE(tm->last().Contains("diverged"));

  for (int i = 0; i < 5; ++i) addLoss(service, ++seq, "NaN");
  ASSERT_TRUE(tm->WaitUntil("the NaN loss", [](const Screen& s) {
    return lossReads(s, "NaN") && s.Contains(std::string(kName) + ": NaN") &&
           s.Contains("diverged");
  }));
  // The mark is on the job's own block: two rows below the row naming it.
  const Screen& s = tm->last();
  const std::vector<int> nameRows = s.RowsContaining(std::string("●P ") + kName);
  const std::vector<int> markRows = s.RowsContaining("diverged");
  ASSERT_FALSE(nameRows.empty());
  ASSERT_EQ(markRows.size(), 1u) << s.text();
  EXPECT_EQ(markRows.front(), nameRows.front() + 2) << s.text();

  // More NaN and more passes: still one ring.
  addLoss(service, ++seq, "NaN");
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(awaitAPass());
  EXPECT_TRUE(lossReads(tm->last(), "NaN")) << tm->last().text();
  const std::string written = FileFrom(out, bellOnAt);
  EXPECT_EQ(std::count(written.begin(), written.end(), '\x07'), 1);
  EXPECT_NE(written.find(std::string("\x1b]9;orvik: ") + kName + " diverged\x1b\\"),
            std::string::npos);
}

}  // namespace
}  // namespace orvik::e2e
