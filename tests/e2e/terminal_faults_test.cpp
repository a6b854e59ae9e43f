// A terminal that misbehaves under the running monitor: a storm of window
// size changes, and the terminal going away altogether (with the hang-up
// signal, or, for a monitor outside the terminal's session, without one).

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/monitor_harness.h"
#include "e2e/os_probe.h"
#include "e2e/panels.h"
#include "support/process.h"

namespace orvik::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// The dashboard drawn for exactly cols × rows: the header box spans the
// width, the status line is the last row, and nothing of a frame for
// another size is left over.
bool fitsExactly(const Screen& s, int cols, int rows) {
  if (s.rows() != rows || s.RowsContaining("Orvik monitor").size() != 1) return false;
  const std::u32string top = DecodeUTF8(s.Row(0));
  if (!s.Row(0).starts_with("╭─ Orvik monitor") || top.size() != static_cast<size_t>(cols) ||
      top.back() != U'╮') {
    return false;
  }
  auto jobs = s.FindBox("Jobs");
  if (!jobs || jobs->x + jobs->w > cols || jobs->y + jobs->h > rows - 1) return false;
  return SelectedID(s).has_value() && s.RowsContaining(" · sel: ").size() == 1;
}

TEST(E2ETerminalFaults, ResizeStormEndsInAFrameOfTheFinalSize) {
  orvik::testing::TempDir dir("orvik-e2e");
  const std::string home = dir.Join("home");
  auto service = StartDemoService(home, 5, dir.Join("demo.log"));
  ASSERT_TRUE(service);
  auto tm = StartMonitor(home, 120, 40);
  ASSERT_TRUE(tm);
  ASSERT_TRUE(
      tm->WaitUntil("the dashboard", [](const Screen& s) { return fitsExactly(s, 120, 40); }));
  auto pid = MonitorPid(*tm);
  ASSERT_TRUE(pid);

  // Wide, narrow, too small and back, 100 changes in 20 bursts; the last
  // one is a size that no earlier change had.
  const std::vector<std::pair<int, int>> cycle = {{80, 24},  {200, 60}, {50, 14},  {40, 10},
                                                  {160, 48}, {121, 41}, {60, 100}, {250, 20}};
  constexpr int kResizes = 100;
  constexpr int kBurst = 5;
  std::vector<std::pair<int, int>> burst;
  const auto start = Clock::now();
  for (int i = 0; i < kResizes; ++i) {
    burst.push_back(i + 1 == kResizes ? std::make_pair(130, 42) : cycle[i % cycle.size()]);
    if (burst.size() == kBurst) {
      ASSERT_TRUE(tm->Resizes(burst));
      burst.clear();
    }
  }
  const auto storm = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  RecordProperty("resizes", kResizes);
  RecordProperty("resize_storm_ms", static_cast<int>(storm.count()));

  ASSERT_TRUE(tm->WaitUntil("the dashboard at 130x42",
                            [](const Screen& s) { return fitsExactly(s, 130, 42); }));
  EXPECT_FALSE(ProcessEnded(*pid));
  // Still answering keys, and a clean end.
  ASSERT_TRUE(tm->Type("?"));
  ASSERT_TRUE(tm->WaitForText("╭─ Help"));
  ASSERT_TRUE(tm->Keys({"q"}));
  ASSERT_TRUE(tm->WaitForText(std::string(kExitMarker) + "0"));
  tm.reset();
  EXPECT_EQ(service->Stop(), 0) << service->Log();
}

struct HangupCase {
  const char* name;
  // In a session of its own the monitor gets no SIGHUP when the terminal
  // goes: all it sees is the end of its input.
  bool ownSession;
  std::vector<std::string> messages;  // one of these on standard error
};

void PrintTo(const HangupCase& c, std::ostream* os) {
  *os << c.name;
}

class E2EHangup : public DemoSnapshotTest, public ::testing::WithParamInterface<HangupCase> {};

// The terminal closes under the running monitor. It must end on its own,
// without spinning (a count of CPU time, which a loaded machine does not
// inflate), with the error exit and its reason.
TEST_P(E2EHangup, ClosedTerminalEndsTheMonitor) {
  const HangupCase& c = GetParam();
  const std::string err = dir_.Join("monitor.err");
  const std::string result = dir_.Join("result");
  // The shell between the window and the monitor ignores the hang-up and
  // writes down how the monitor ended: its exit code, then `times` (the
  // second line is the CPU time of its children, the monitor).
  const std::string inner =
      "trap '' HUP; \"$0\" monitor 2>\"$1\"; echo $? >\"$2.tmp\"; "
      "times >>\"$2.tmp\"; mv \"$2.tmp\" \"$2\"";
  const std::string command = "export ORVIK_HOME=" + ShellQuote(home()) + " TERM=xterm-256color; " +
                              (c.ownSession ? "setsid " : "") + "sh -c " + ShellQuote(inner) + " " +
                              ShellQuote(orvik::testing::BuiltProgram("orvik")) + " " +
                              ShellQuote(err) + " " + ShellQuote(result);
  auto tm = TmuxSession::Start(command, 120, 40);
  ASSERT_TRUE(tm);
  ASSERT_TRUE(tm->WaitForText("Jobs (" + std::to_string(jobs_.size()) + ")"));
  auto pid = MonitorPid(*tm);
  ASSERT_TRUE(pid);
  KillOnExit guard(*pid);
  const auto cpuBefore = CpuSeconds(*pid);
  ASSERT_TRUE(cpuBefore);

  const auto start = Clock::now();
  ASSERT_TRUE(tm->KillServer());
  ASSERT_TRUE(WaitForEnd(*pid, kWaitTimeout))
      << "still running " << kWaitTimeout.count() << " ms after its terminal closed, state "
      << ProcessState(*pid).value_or('?') << ", CPU " << CpuSeconds(*pid).value_or(-1) << " s";
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  RecordProperty("exit_after_hangup_ms", static_cast<int>(took.count()));

  const auto deadline = Clock::now() + kWaitTimeout;
  while (!std::filesystem::exists(result) && Clock::now() < deadline) {
    std::this_thread::sleep_for(kPollInterval);
  }
  std::ifstream in(result);
  int exitCode = -1;
  std::string selfTimes, childTimes;
  in >> exitCode;
  in.ignore(1);
  std::getline(in, selfTimes);
  std::getline(in, childTimes);
  EXPECT_EQ(exitCode, 1);
  std::stringstream ss;
  ss << std::ifstream(err).rdbuf();
  bool said = false;
  for (const auto& m : c.messages) said = said || ss.str().find(m) != std::string::npos;
  EXPECT_TRUE(said) << "standard error: " << ss.str();

  int um = 0, sm = 0;
  double us = 0, sys = 0;
  ASSERT_EQ(std::sscanf(childTimes.c_str(), "%dm%lfs %dm%lfs", &um, &us, &sm, &sys), 4)
      << childTimes;
  const double cpuAfter = um * 60 + us + sm * 60 + sys - *cpuBefore;
  RecordProperty("cpu_after_hangup_ms", static_cast<int>(cpuAfter * 1000));
  EXPECT_LT(cpuAfter, 0.5) << "CPU seconds spent after the hang-up";
}

INSTANTIATE_TEST_SUITE_P(Terminal, E2EHangup,
                         ::testing::Values(HangupCase{"with_SIGHUP",
                                                      false,
                                                      {"orvik monitor: terminated by SIGHUP",
                                                       "orvik monitor: the terminal was closed"}},
                                           HangupCase{"input_ends_only",
                                                      true,
                                                      {"orvik monitor: the terminal was closed"}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvik::e2e
