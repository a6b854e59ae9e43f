// The terminal the monitor leaves behind when something other than a quit
// key ends or stops it: termination and fatal signals, and job control
// (stop, then continue in the foreground). Judged by the terminal itself,
// not by what the shell prints: tmux's view of the screen modes and the
// line discipline read straight off the pane's device.

#include <gtest/gtest.h>

#include <signal.h>

#include <ostream>
#include <string>

#include "e2e/monitor_harness.h"
#include "e2e/os_probe.h"
#include "e2e/panels.h"
#include "support/process.h"

namespace orvik::e2e {
namespace {

constexpr const char* kCooked = "icanon echo isig icrnl opost";
constexpr const char* kMouseOff = "0 0 0 0";
constexpr const char* kMouseOn = "1 1";  // button motion and SGR reports

std::string mouseModes(TmuxSession& tm) {
  return tm.Format("#{mouse_any_flag} #{mouse_button_flag} #{mouse_all_flag} #{mouse_sgr_flag}");
}

std::string lineDiscipline(TmuxSession& tm) {
  auto modes = TerminalModes(tm.Format("#{pane_tty}"));
  return modes ? CookedFlags(*modes) : "unreadable";
}

// The main screen with its cursor, no mouse reports, and a line discipline
// a shell can read a command line with.
void expectGivenBack(TmuxSession& tm) {
  EXPECT_EQ(tm.Format("#{alternate_on}"), "0");
  EXPECT_EQ(mouseModes(tm), kMouseOff);
  EXPECT_EQ(tm.Format("#{cursor_flag}"), "1");
  EXPECT_EQ(lineDiscipline(tm), kCooked);
  const Screen s = tm.Capture();
  EXPECT_FALSE(s.Contains("Orvik monitor")) << "the dashboard must be gone:\n" << s.text();
}

// The dashboard as it runs: alternate screen, mouse on, raw input.
void expectDashboard(TmuxSession& tm) {
  EXPECT_EQ(tm.Format("#{alternate_on}"), "1");
  EXPECT_EQ(tm.Format("#{mouse_button_flag} #{mouse_sgr_flag}"), kMouseOn);
  EXPECT_EQ(tm.Format("#{cursor_flag}"), "0");
  EXPECT_EQ(lineDiscipline(tm), "-icanon -echo -isig -icrnl -opost");
}

struct SignalCase {
  int sig;
  const char* name;
  int exitCode;
  const char* message;  // on standard error, after the terminal is back
};

void PrintTo(const SignalCase& c, std::ostream* os) {
  *os << c.name;
}

class E2ERestoreOnSignal : public DemoSnapshotTest,
                           public ::testing::WithParamInterface<SignalCase> {};

TEST_P(E2ERestoreOnSignal, SignalGivesTheTerminalBack) {
  const SignalCase& c = GetParam();
  auto tm = StartMonitor(home(), 120, 40);
  ASSERT_TRUE(tm);
  ASSERT_TRUE(tm->WaitForText("Jobs (" + std::to_string(jobs_.size()) + ")"));
  expectDashboard(*tm);
  auto pid = MonitorPid(*tm);
  ASSERT_TRUE(pid);

  ASSERT_EQ(::kill(*pid, c.sig), 0);
  ASSERT_TRUE(tm->WaitForText(std::string(kExitMarker) + std::to_string(c.exitCode)));
  ASSERT_TRUE(tm->WaitForText("icanon"));  // stty -a has printed
  if (*c.message != '\0') {
    EXPECT_TRUE(tm->last().Contains(c.message)) << tm->last().text();
  }
  expectGivenBack(*tm);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, E2ERestoreOnSignal,
    ::testing::Values(SignalCase{SIGTERM, "SIGTERM", 1, "orvik monitor: terminated by SIGTERM"},
                      SignalCase{SIGINT, "SIGINT", 1, "orvik monitor: terminated by SIGINT"},
                      SignalCase{SIGHUP, "SIGHUP", 1, "orvik monitor: terminated by SIGHUP"},
                      SignalCase{SIGQUIT, "SIGQUIT", 1, "orvik monitor: terminated by SIGQUIT"},
                      // Fatal signals keep their default end (the shell
                      // reports 128 + the signal) but restore first.
                      SignalCase{SIGSEGV, "SIGSEGV", 128 + SIGSEGV, ""},
                      SignalCase{SIGABRT, "SIGABRT", 128 + SIGABRT, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Stopped from the keyboard or by a signal, the monitor hands the terminal
// to the shell; "fg" brings it back with the dashboard drawn afresh (the
// alternate screen it returns to is empty) and the keys working.
class E2ESuspend : public DemoSnapshotTest, public ::testing::WithParamInterface<bool> {};

TEST_P(E2ESuspend, StopAndForegroundHandTheTerminalOverAndBack) {
  const bool byKey = GetParam();
  // An interactive shell with job control, which knows "fg".
  // (The capture drops the prompt's trailing space.)
  const std::string prompt = "orvik-sh$";
  auto tm = TmuxSession::Start("export ORVIK_HOME=" + ShellQuote(home()) +
                                   " TERM=xterm-256color PS1=" + ShellQuote(prompt + " ") +
                                   "; exec sh -i",
                               120, 40);
  ASSERT_TRUE(tm);
  ASSERT_TRUE(tm->WaitForText(prompt));
  ASSERT_TRUE(tm->Type(orvik::testing::BuiltProgram("orvik") + " monitor"));
  ASSERT_TRUE(tm->Keys({"Enter"}));
  const std::string jobsTitle = "Jobs (" + std::to_string(jobs_.size()) + ")";
  ASSERT_TRUE(tm->WaitForText(jobsTitle));
  auto pid = MonitorPid(*tm);
  ASSERT_TRUE(pid);
  // Job control gave it a process group of its own, which the window's
  // end does not reach.
  KillOnExit guard(*pid);

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    if (byKey) {
      ASSERT_TRUE(tm->Keys({"C-z"}));
    } else {
      ASSERT_EQ(::kill(*pid, SIGTSTP), 0);
    }
    // The shell's notice, once more each round: the main screen keeps the
    // earlier ones.
    ASSERT_TRUE(tm->WaitUntil("the shell's stop notice", [&](const Screen& s) {
      return s.RowsContaining("Stopped").size() == static_cast<size_t>(round + 1);
    }));
    EXPECT_EQ(ProcessState(*pid), 'T');
    expectGivenBack(*tm);

    ASSERT_TRUE(tm->Type("fg"));
    ASSERT_TRUE(tm->Keys({"Enter"}));
    ASSERT_TRUE(tm->WaitUntil("the whole dashboard", [&](const Screen& s) {
      return s.Contains("Orvik monitor") && s.Contains(jobsTitle) && SelectedID(s);
    }));
    expectDashboard(*tm);
  }
  // Keys reach it again.
  ASSERT_TRUE(tm->Keys({"j"}));
  ASSERT_TRUE(tm->WaitUntil("the second job selected",
                            [&](const Screen& s) { return SelectedID(s) == jobs_[1].id; }));

  ASSERT_TRUE(tm->Keys({"q"}));
  ASSERT_TRUE(tm->WaitForText(prompt));
  ASSERT_TRUE(tm->Type(std::string("echo ") + kExitMarker + "$?"));
  ASSERT_TRUE(tm->Keys({"Enter"}));
  ASSERT_TRUE(tm->WaitForText(std::string(kExitMarker) + "0"));
  expectGivenBack(*tm);
}

INSTANTIATE_TEST_SUITE_P(How, E2ESuspend, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "ctrl_z" : "SIGTSTP"; });

// A paste reaches the dashboard as one paste, which it ignores: the "j"s
// move nothing and the "q" does not quit. Once the monitor has quit, the
// terminal pastes bare text again, so a shell never sees the paste markers.
using E2EPaste = DemoSnapshotTest;

TEST_F(E2EPaste, PastedTextIsNeverTakenAsKeys) {
  const std::string marker = "ORVIK-PASTE-DONE";
  auto tm = TmuxSession::Start("ORVIK_HOME=" + ShellQuote(home()) + " TERM=xterm-256color " +
                                   ShellQuote(orvik::testing::BuiltProgram("orvik")) +
                                   " monitor; echo " + kExitMarker + "$?; exec cat -v",
                               120, 40);
  ASSERT_TRUE(tm);
  ASSERT_TRUE(tm->WaitUntil("the first job selected",
                            [&](const Screen& s) { return SelectedID(s) == jobs_[0].id; }));
  ASSERT_TRUE(tm->Paste("jjq"));
  // Keys after the paste still work, and only they act.
  ASSERT_TRUE(tm->Keys({"j"}));
  ASSERT_TRUE(tm->WaitUntil("the second job selected",
                            [&](const Screen& s) { return SelectedID(s) == jobs_[1].id; }));
  EXPECT_TRUE(tm->last().Contains("Orvik monitor"));

  ASSERT_TRUE(tm->Keys({"q"}));
  ASSERT_TRUE(tm->WaitForText(std::string(kExitMarker) + "0"));
  // "cat -v" shows an ESC as "^[": a marker left on would read "^[[200~".
  ASSERT_TRUE(tm->Paste(marker));
  ASSERT_TRUE(tm->Keys({"Enter"}));
  ASSERT_TRUE(tm->WaitUntil("the pasted line echoed and printed",
                            [&](const Screen& s) { return s.RowsContaining(marker).size() == 2; }));
  EXPECT_FALSE(tm->last().Contains("200~")) << tm->last().text();
  expectGivenBack(*tm);
}

}  // namespace
}  // namespace orvik::e2e
