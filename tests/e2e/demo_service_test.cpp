// The demo job service as a program: what its snapshot holds, that it is
// reproducible, that it never overwrites a directory it did not write, and
// that it stops cleanly.

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "e2e/monitor_harness.h"
#include "fixtures/state_home.h"
#include "support/process.h"

namespace orvik::e2e {
namespace {

namespace fs = std::filesystem;

// Runs the built demo service binary with these arguments after its own path and returns its exit
// code and captured output.
orvik::testing::ProcessOutput runService(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {orvik::testing::BuiltProgram("orvik-demo-service")};
  argv.insert(argv.end(), args.begin(), args.end());
  return orvik::testing::RunProcess(argv, {});
}

// Mirrors and logs, which hold every event and log line the service wrote.
std::map<std::string, std::string> writtenText(const std::string& home) {
  // Keeps only files under events/ and logs/, so every comparison built on this map leaves the
  // database file out.
  std::map<std::string, std::string> out;
  for (const auto& [path, state] : orvik::testing::SnapshotDir(home)) {
    // rfind with position 0 is a starts-with test: "events/42.jsonl" is kept, "jobs.sqlite" is
    // not.
    if (path.rfind("events/", 0) == 0 || path.rfind("logs/", 0) == 0) out[path] = state.content;
  }
  return out;
}

TEST(E2EDemoService, SnapshotHoldsEveryKindOfJob) {
  orvik::testing::TempDir dir("orvik-e2e");
  const std::string home = dir.Join("home");
  ASSERT_TRUE(WriteDemoSnapshot(home));

  // Opened read-only so the checks cannot change the snapshot they inspect.
  SQLite::Database db(home + "/jobs.sqlite", SQLite::OPEN_READONLY);
  EXPECT_EQ(db.execAndGet("PRAGMA journal_mode").getString(), "wal");
  std::set<std::string> statuses;
  SQLite::Statement st(db,
                       "SELECT status, exit_code, started_at, ended_at, stderr_path, "
                       "events_path, run_json FROM jobs");
  while (st.executeStep()) {
    const std::string status = st.getColumn(0).getString();
    statuses.insert(status);
    SCOPED_TRACE(status);
    // Only these three count as finished; running, orphaned and queued jobs must have neither an
    // exit code nor an end time, while every job but a queued one must have a start time.
    const bool finished = status == "completed" || status == "failed" || status == "cancelled";
    EXPECT_EQ(st.getColumn(1).isNull(), !finished);
    EXPECT_EQ(st.getColumn(3).isNull(), !finished);
    EXPECT_EQ(st.getColumn(2).isNull(), status == "queued");
    // The stderr path is stored relative to the home, so it is joined onto it before the existence
    // check.
    EXPECT_TRUE(fs::exists(home + "/" + st.getColumn(4).getString()));
    EXPECT_NE(st.getColumn(6).getString().find("\"git\":{\"branch\":"), std::string::npos);
    // A failed job must have exit code 1 and a stderr file whose last line carries the
    // Python-style error.
    if (status == "failed") {
      EXPECT_EQ(st.getColumn(1).getInt(), 1);
      EXPECT_NE(LastLine(home, st.getColumn(4).getString()).find("RuntimeError"),
                std::string::npos);
    }
  }
  EXPECT_EQ(statuses, (std::set<std::string>{"running", "orphaned", "queued", "completed", "failed",
                                             "cancelled"}));
  // Counts jobs, not events: a job with many eval metrics still counts once.
  EXPECT_EQ(db.execAndGet("SELECT count(DISTINCT job_id) FROM events WHERE type = 'metric' AND "
                          "json_extract(data_json, '$.stage') = 'eval'")
                .getInt(),
            6)
      << "every training run past its first evaluation";

  // Each event is in its mirror too.
  std::int64_t lines = 0;
  // Each newline in an events mirror is one event, so the summed lines must equal the rows of the
  // events table.
  for (const auto& [path, content] : writtenText(home)) {
    if (path.rfind("events/", 0) == 0) lines += std::count(content.begin(), content.end(), '\n');
  }
  EXPECT_EQ(lines, EventCount(home));
  EXPECT_EQ(ExpectedJobList(home).size(), 14u) << "eleven jobs and three live shadows";
}

TEST(E2EDemoService, SameSeedAndEpochWriteTheSameFiles) {
  orvik::testing::TempDir dir("orvik-e2e");
  // With --once and a fixed epoch, the seed is the only input that varies between the runs below.
  const std::vector<std::string> fixed = {"--once", "--epoch", "1750000000"};
  auto run = [&](const std::string& name, const std::string& seed) {
    std::vector<std::string> args = {"--home", dir.Join(name), "--seed", seed};
    args.insert(args.end(), fixed.begin(), fixed.end());
    auto r = runService(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return writtenText(dir.Join(name));
  };
  const auto a = run("a", "7");
  EXPECT_FALSE(a.empty());
  // The same seed must give identical mirrors and logs, and a different seed must change at least
  // one file.
  EXPECT_EQ(a, run("b", "7"));
  EXPECT_NE(a, run("c", "8"));
  // A second run on its own home starts over instead of appending.
  EXPECT_EQ(a, run("a", "7"));
}

// The home holds a jobs.sqlite the service did not write; the service must exit 1 and leave every
// file exactly as the snapshot taken before found it.
TEST(E2EDemoService, RefusesAHomeItDidNotWrite) {
  orvik::testing::TempDir dir("orvik-e2e");
  const std::string home = dir.Join("home");
  fs::create_directories(home);
  ASSERT_TRUE(orvik::testing::StateHome(home).WriteFile("jobs.sqlite", "precious"));
  const auto before = orvik::testing::SnapshotDir(home);

  auto r = runService({"--home", home, "--once"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("refusing to write into"), std::string::npos) << r.err;
  EXPECT_EQ(orvik::testing::SnapshotDir(home), before);
}

TEST(E2EDemoService, BadOptionsAreRefusedWithUsage) {
  // A home of its own that must stay unmade: a fixed path elsewhere may
  // exist already.
  orvik::testing::TempDir dir("orvik-e2e");
  // Left uncreated on purpose: the check after the loop proves that no refused invocation made the
  // home.
  const std::string home = dir.path() + "/x";
  // Each set is invalid: no arguments, --home missing or without a value, a zero or non-numeric
  // rate, a negative seed, or an unknown option; each must exit 2 and print the usage.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{},
                                             {"--once"},
                                             {"--home"},
                                             {"--home", home, "--rate", "0"},
                                             {"--home", home, "--rate", "fast"},
                                             {"--home", home, "--seed", "-1"},
                                             {"--home", home, "--frobnicate"}}) {
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    SCOPED_TRACE(joined);
    auto r = runService(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("Usage: orvik-demo-service --home DIR"), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(home));
}

// The parameter is the signal number sent to the running service.
class E2EDemoServiceStop : public ::testing::TestWithParam<int> {};

TEST_P(E2EDemoServiceStop, StopsCleanlyOnSignal) {
  orvik::testing::TempDir dir("orvik-e2e");
  auto service = StartDemoService(dir.Join("home"), 50, dir.Join("demo.log"));
  ASSERT_TRUE(service);
  // Taken before the signal so the check below can show that stopping removed no events.
  const std::int64_t before = EventCount(dir.Join("home"));
  ASSERT_TRUE(service->Signal(GetParam()));
  // Waits up to 10 for the exit; a nonzero status or a timeout fails with the service log
  // attached.
  EXPECT_EQ(service->Wait(10), 0) << service->Log();
  // The database closed cleanly and took its write-ahead log along (looked
  // at before any reader opens it again).
  EXPECT_FALSE(fs::exists(dir.Join("home/jobs.sqlite-wal")));
  EXPECT_GE(EventCount(dir.Join("home")), before);
}

// Gives each instance a readable name instead of the signal's number.
INSTANTIATE_TEST_SUITE_P(Signals, E2EDemoServiceStop, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) {
                           return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

}  // namespace
}  // namespace orvik::e2e
