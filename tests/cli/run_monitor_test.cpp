// The monitor needs a terminal; without one it must say so and stop.

#include <gtest/gtest.h>

#include <filesystem>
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

}  // namespace
}  // namespace orvik::testing
