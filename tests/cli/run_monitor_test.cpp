// The monitor needs a terminal; without one it must say so and stop.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include <unistd.h>

#include "support/process.h"

namespace orvik::testing {
namespace {

TEST(RunMonitor, StdoutNotATerminalFailsWithMessage) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("orvik-run-monitor-" + std::to_string(::getpid()));
  std::filesystem::create_directories(home);

  // RunProcess captures stdout through a pipe, so there is no terminal.
  ProcessOutput r = RunProcess({BuiltProgram("orvik"), "monitor"}, {{"ORVIK_HOME", home.string()}});
  const bool untouched = std::filesystem::is_empty(home);
  std::filesystem::remove_all(home);

  EXPECT_TRUE(untouched) << "nothing may be created in the state home";
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("orvik monitor: ", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << "the terminal must not be touched";
  ASSERT_FALSE(r.err.empty());
  EXPECT_EQ(r.err.back(), '\n');
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line";
}

// A terminal type that cannot show the dashboard is refused before anything
// else, with the reason, whatever the terminal.
TEST(RunMonitor, TerminalTypeThatCannotShowTheDashboardIsRefused) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string err;
  };
  const Case cases[] = {
      {{},
       "orvik monitor: TERM is not set, so the terminal cannot show a full-screen display "
       "(set TERM)\n"},
      {{{"TERM", ""}},
       "orvik monitor: TERM is empty, so the terminal cannot show a full-screen "
       "display (set TERM)\n"},
      {{{"TERM", "dumb"}},
       "orvik monitor: terminal \"dumb\" cannot show a full-screen display (set TERM)\n"},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> env = c.env;
    env["ORVIK_HOME"] = "/nonexistent-orvik-home";
    ProcessOutput r = RunProcess({BuiltProgram("orvik"), "monitor"}, env);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace
}  // namespace orvik::testing
