// A running job that stops writing: the monitor marks it stalled once its
// quiet passes the bound, and with the bell on rings exactly once.
//
// The quiet is set by the job's event times and log dates rather than
// waited out: the test holds the job's newest event in the future until the
// bell is on and a pass has seen the job running, then moves its events and
// its logs' dates past the bound. Each step waits for what the screen shows,
// so the order holds however slow the machine is.

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <system_error>
#include <vector>

#include "e2e/monitor_harness.h"
#include "e2e/panels.h"
#include "fixtures/state_home.h"
#include "support/process.h"

namespace orvik::e2e {
namespace {

using namespace std::chrono_literals;

// The demo's job that hangs.
constexpr const char* kHungName = "feature-extract-hung";

// Moves the events of the jobs that match `where` (on jobs), each job's
// keeping their gaps, so that its newest one is at `newest` (an SQLite time
// modifier applied to now).
void moveEvents(SQLite::Database& service, const std::string& where, const std::string& newest) {
  service.exec(
      "UPDATE events SET created_at = strftime('%Y-%m-%dT%H:%M:%fZ', julianday(created_at) + "
      "julianday('now', '" +
      newest +
      "') - (SELECT max(julianday(e.created_at)) FROM events e WHERE e.job_id = "
      "events.job_id)) WHERE job_id IN (SELECT job_id FROM jobs WHERE " +
      where + ")");
}

// Dates the logs of the jobs that match `where` (on jobs) `ago` before now.
// A job's last sign of life is its newest event or its newest log write,
// whichever is later.
void dateLogs(SQLite::Database& service, const std::string& home, const std::string& where,
              std::chrono::seconds ago) {
  const auto at = std::chrono::file_clock::from_sys(std::chrono::system_clock::now() - ago);
  SQLite::Statement logs(service, "SELECT stdout_path, stderr_path FROM jobs WHERE " + where);
  while (logs.executeStep()) {
    for (int column : {0, 1}) {
      const std::string path = logs.getColumn(column).getString();
      if (path.empty()) continue;
      std::error_code err;
      std::filesystem::last_write_time(std::filesystem::path(home) / path, at, err);
      EXPECT_FALSE(err) << path << ": " << err.message();
    }
  }
}

// Adds completed jobs to a running monitor's home and waits until the screen
// counts each: proof that a pass which began after the call was shown.
class MarkerJobs {
 public:
  MarkerJobs(TmuxSession& tm, SQLite::Database& service) : tm_(tm), service_(service) {}

  ::testing::AssertionResult AwaitAPass() {
    // The listed jobs, remote shadows included, as the last screen counts them.
    std::smatch m;
    const std::string text = tm_.last().text();
    if (!std::regex_search(text, m, std::regex(R"(Jobs \((\d+)\))"))) {
      return ::testing::AssertionFailure() << "no job count on the screen:\n" << text;
    }
    const int shown = std::stoi(m[1]);
    const std::string id = "marker-" + std::to_string(++added_);
    if (!orvik::testing::InsertJobs(service_, {orvik::testing::MakeJob(id, "completed")}).ok()) {
      return ::testing::AssertionFailure() << "could not add " << id;
    }
    return tm_.WaitForText("Jobs (" + std::to_string(shown + 1) + ")");
  }

 private:
  TmuxSession& tm_;
  SQLite::Database& service_;
  int added_ = 0;
};

TEST(E2EStall, AJobThatStopsWritingIsMarkedAndRingsTheBellOnce) {
  orvik::testing::TempDir dir("orvik-e2e");
  const std::string home = dir.Join("home");
  auto r = orvik::testing::RunProcess(
      {orvik::testing::BuiltProgram("orvik-demo-service"), "--home", home, "--once", "--hang"}, {});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Kept open for the whole test, as a running service keeps its database.
  SQLite::Database service(orvik::testing::StateHome(home).dbPath(), SQLite::OPEN_READWRITE);
  // An hour ahead: no running job is quiet at all until the test says so.
  moveEvents(service, "status = 'running'", "+3600 seconds");

  auto tm = StartMonitor(home, 160, 48);
  ASSERT_TRUE(tm);
  const std::string out = dir.Join("pane.out");
  ASSERT_TRUE(tm->PipeOutput(out));
  ASSERT_TRUE(tm->WaitForText(kHungName));
  EXPECT_FALSE(tm->last().Contains("stalled")) << "not before its bound";

  MarkerJobs passes(*tm, service);
  ASSERT_TRUE(tm->Type("b"));
  ASSERT_TRUE(tm->WaitForText(" · bell · "));
  // Everything before this point was written before the bell was on (the
  // start-up's colour query ends in a BEL of its own).
  const std::size_t bellOnAt = FileSize(out);
  // The bell has seen the job running.
  ASSERT_TRUE(passes.AwaitAPass());
  EXPECT_FALSE(tm->last().Contains("stalled")) << "not before its bound";

  // Two minutes and five seconds quiet: past the bound of two minutes.
  const std::string hung = std::string("name = '") + kHungName + "'";
  moveEvents(service, hung, "-125 seconds");
  dateLogs(service, home, hung, 125s);
  ASSERT_TRUE(tm->WaitUntil("the hung job marked stalled", [](const Screen& s) {
    return s.Contains("stalled 2m") && s.Contains("  stalled 1");
  }));
  // The mark sits on the hung job's block, whose first row names it.
  const Screen& s = tm->last();
  const std::vector<int> nameRows = s.RowsContaining(std::string("●  ") + kHungName);
  const std::vector<int> markRows = s.RowsContaining("stalled 2m");
  ASSERT_FALSE(nameRows.empty());
  ASSERT_EQ(markRows.size(), 1u) << "one stalled job:\n" << s.text();
  EXPECT_EQ(markRows.front(), nameRows.front() + 2) << s.text();

  // A few more passes: the job stays stalled and rings no more.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(passes.AwaitAPass());
  EXPECT_TRUE(tm->last().Contains("  stalled 1")) << tm->last().text();
  const std::string written = FileFrom(out, bellOnAt);
  EXPECT_EQ(std::count(written.begin(), written.end(), '\x07'), 1);
  EXPECT_NE(written.find(std::string("\x1b]9;orvik: ") + kHungName + " stalled\x1b\\"),
            std::string::npos);
}

}  // namespace
}  // namespace orvik::e2e
