#pragma once
// The programs under test and what the tests know about a state home:
// the real `orvik monitor` in a tmux window, the demo job service that
// writes a home, and plain SQL reads of the home that say what the screen
// should show.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "e2e/background_process.h"
#include "e2e/tmux_session.h"
#include "fixtures/state_home.h"

namespace orvik::e2e {

// The shell prints this and the monitor's exit code once the monitor ends,
// then the terminal settings (stty -a), and waits.
inline constexpr const char* kExitMarker = "ORVIK-EXIT=";

// How the monitor is started beyond the usual.
struct MonitorLaunch {
  // A command line the monitor runs under, e.g. {"strace", "-f", ...}.
  std::vector<std::string> wrapper;
  // The working directory, when it matters.
  std::string workDir;
  // Variables set for the monitor alone, as "NAME=value".
  std::vector<std::string> env;
  // Where its standard error goes, when a test reads it.
  std::string stderrPath;
};

// `orvik monitor` on the state home in a cols × rows window.
std::unique_ptr<TmuxSession> StartMonitor(const std::string& home, int cols, int rows,
                                          const MonitorLaunch& launch = {});
// The same with arguments after `monitor` and variables set for it.
std::unique_ptr<TmuxSession> StartMonitorWith(
    const std::string& home, int cols, int rows, const std::vector<std::string>& args,
    const std::vector<std::pair<std::string, std::string>>& env);
// The pid of the monitor the window runs; fails the test when there is none.
std::optional<int> MonitorPid(TmuxSession& tm);

// The demo service's fixed snapshot (--once) written into home.
::testing::AssertionResult WriteDemoSnapshot(const std::string& home);
// The demo service running live on home, writing `rate` steps per second
// per running job; returns once its snapshot is in the database.
std::unique_ptr<BackgroundProcess> StartDemoService(const std::string& home, double rate,
                                                    const std::string& logPath);

// A job as the jobs panel lists it.
struct ListedJob {
  std::string id;
  std::string name;
  std::string status;
  bool shadow = false;
};

// The job list the monitor should show for home: the database's jobs,
// running and orphaned first, newest change first, then the live remote
// shadows oldest first.
std::vector<ListedJob> ExpectedJobList(const std::string& home);
// All rows of the events table.
std::int64_t EventCount(const std::string& home);
// The newest numeric value under `key` in the data of the job's events of
// the given type, if any.
std::optional<double> LatestValue(const std::string& home, const std::string& jobID,
                                  const std::string& type, const std::string& key);
// The least and greatest "_step" of the job's "metric" events that carry
// `key`: the x range of the job's series for that metric.
std::optional<std::pair<double, double>> StepRange(const std::string& home,
                                                   const std::string& jobID,
                                                   const std::string& key);
// The highest event seq of a job.
std::int64_t LastSeq(const std::string& home, const std::string& jobID);
// The job ids of the event mirror files, sorted.
std::vector<std::string> MirrorJobIDs(const std::string& home);
// The last line of a file below home.
std::string LastLine(const std::string& home, const std::string& relative);
// What a pane's output file (PipeOutput) holds from offset on, and its size:
// what the program wrote after a given moment, such as the bell.
std::string FileFrom(const std::string& path, std::size_t offset);
std::size_t FileSize(const std::string& path);

// A test over the demo's fixed snapshot, written into a fresh home.
class DemoSnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WriteDemoSnapshot(home()));
    jobs_ = ExpectedJobList(home());
    ASSERT_GE(jobs_.size(), 3u);
  }
  std::string home() const { return dir_.Join("home"); }

  orvik::testing::TempDir dir_{"orvik-e2e"};
  std::vector<ListedJob> jobs_;
};

}  // namespace orvik::e2e
