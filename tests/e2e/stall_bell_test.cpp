// A running job that stops writing: the monitor marks it stalled once its
// quiet passes the bound, and with the bell on rings exactly once.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "e2e/monitor_harness.h"
#include "e2e/panels.h"
#include "support/process.h"

namespace orvik::e2e {
namespace {

using namespace std::chrono_literals;

// The demo's job that hangs: it wrote its last event 100 s before the
// snapshot, so it passes the two-minute bound 20 s after it.
constexpr const char* kHungName = "feature-extract-hung";
constexpr auto kQuietAtSnapshot = 100s;
constexpr auto kStallBound = 120s;

std::string readFrom(const std::string& path, std::size_t offset) {
  std::ifstream in(path, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return offset < all.size() ? all.substr(offset) : std::string();
}

std::size_t sizeOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return in ? static_cast<std::size_t>(in.tellg()) : 0;
}

TEST(E2EStall, AJobThatStopsWritingIsMarkedAndRingsTheBellOnce) {
  orvik::testing::TempDir dir("orvik-e2e");
  const std::string home = dir.Join("home");
  const auto snapshotAt = std::chrono::steady_clock::now();
  auto r = orvik::testing::RunProcess(
      {orvik::testing::BuiltProgram("orvik-demo-service"), "--home", home, "--once", "--hang"}, {});
  ASSERT_EQ(r.exitCode, 0) << r.err;

  auto tm = StartMonitor(home, 160, 48);
  ASSERT_TRUE(tm);
  const std::string out = dir.Join("pane.out");
  ASSERT_TRUE(tm->PipeOutput(out));
  ASSERT_TRUE(tm->WaitForText(kHungName));
  EXPECT_FALSE(tm->last().Contains("stalled")) << "not before its bound";

  ASSERT_TRUE(tm->Type("b"));
  ASSERT_TRUE(tm->WaitForText(" · bell · "));
  ASSERT_LT(std::chrono::steady_clock::now() - snapshotAt, kStallBound - kQuietAtSnapshot)
      << "too slow to watch the job go quiet";
  // Everything before this point was written before the bell was on (the
  // start-up's colour query ends in a BEL of its own).
  const std::size_t bellOnAt = sizeOf(out);

  const auto due = kStallBound - kQuietAtSnapshot;
  ASSERT_TRUE(tm->WaitUntil(
      "the hung job marked stalled",
      [](const Screen& s) { return s.Contains("stalled 2m0") && s.Contains("  stalled 1"); },
      std::chrono::duration_cast<std::chrono::milliseconds>(due + 20s)));
  EXPECT_GE(std::chrono::steady_clock::now() - snapshotAt, due) << "marked before its bound";
  // The mark sits on the hung job's block, whose first row names it.
  const Screen& s = tm->last();
  const std::vector<int> nameRows = s.RowsContaining(std::string("●  ") + kHungName);
  const std::vector<int> markRows = s.RowsContaining("stalled 2m0");
  ASSERT_FALSE(nameRows.empty());
  ASSERT_EQ(markRows.size(), 1u) << "one stalled job:\n" << s.text();
  const int nameRow = nameRows.front();
  const int markRow = markRows.front();
  EXPECT_EQ(markRow, nameRow + 2) << s.text();

  // A few more passes: the job stays stalled and rings no more.
  std::this_thread::sleep_for(3s);
  const std::string written = readFrom(out, bellOnAt);
  EXPECT_EQ(std::count(written.begin(), written.end(), '\x07'), 1);
  EXPECT_NE(written.find(std::string("\x1b]9;orvik: ") + kHungName + " stalled\x1b\\"),
            std::string::npos);
}

}  // namespace
}  // namespace orvik::e2e
