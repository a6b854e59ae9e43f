// The monitor only reads the state home. It runs under strace against a
// home that the demo service keeps writing, every pane and input kind is
// exercised, and the trace of the monitor's own system calls (the service
// is not traced) must show no write, creation, removal, rename, truncation
// or permission change of anything below the home.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/monitor_harness.h"
#include "e2e/panels.h"
#include "e2e/strace_log.h"
#include "support/process.h"

namespace orvik::e2e {
namespace {

namespace fs = std::filesystem;

std::string findStrace() {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
    const std::string path = std::string(dir) + "/strace";
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

std::set<std::string> listing(const std::string& home) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(home)) {
    names.insert(fs::relative(e.path(), home).string());
  }
  return names;
}

// What the service itself adds while it runs: output and event mirror
// files of new jobs.
bool writtenByService(const std::string& name) {
  auto under = [&](const std::string& dir, const std::string& ext) {
    return name.starts_with(dir + "/") && name.ends_with(ext) &&
           name.find('/', dir.size() + 1) == std::string::npos;
  };
  return under("logs", ".out") || under("logs", ".err") || under("events", ".jsonl");
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(E2EReadOnly, MonitorChangesNothingInALiveStateHome) {
  const std::string strace = findStrace();
  if (strace.empty()) GTEST_SKIP() << "strace is not installed (scripts/install-deps.sh has it)";
  auto probe = orvik::testing::RunProcess({strace, "-f", "-o", "/dev/null", "/bin/true"}, {});
  if (probe.exitCode != 0) GTEST_SKIP() << "strace cannot trace here: " << probe.err;

  orvik::testing::TempDir dir("orvik-e2e");
  const std::string home = dir.Join("home");
  auto service = StartDemoService(home, 5, dir.Join("demo.log"));
  ASSERT_TRUE(service);
  const std::set<std::string> before = listing(home);

  ReadOnlyRules rules;
  rules.roots = {home, fs::canonical(home).string()};
  rules.cwd = home;
  // The service holds its WAL database open, so its sidecars exist for
  // the whole run and an O_CREAT open of them creates nothing.
  for (const char* sidecar : {"jobs.sqlite-wal", "jobs.sqlite-shm"}) {
    struct stat st {};
    ASSERT_EQ(::stat((home + "/" + sidecar).c_str(), &st), 0) << sidecar;
    rules.walSidecars.insert(home + "/" + sidecar);
    rules.walSidecars.insert(fs::canonical(home).string() + "/" + sidecar);
    rules.uid = st.st_uid;
    rules.gid = st.st_gid;
  }

  // Started inside the home, so that a stray relative path lands there.
  const std::string trace = dir.Join("strace.log");
  auto tm = StartMonitor(
      home, 160, 48, {{strace, "-f", "-y", "-e", "trace=%file,%desc", "-o", trace}, home, {}, {}});
  ASSERT_TRUE(tm);
  ASSERT_TRUE(tm->WaitForText("╭─ Events · "));

  // Every pane.
  ASSERT_TRUE(tm->Keys({"l"}));
  ASSERT_TRUE(tm->WaitForText("[stderr] "));
  ASSERT_TRUE(tm->Keys({"s"}));
  ASSERT_TRUE(tm->WaitForText("Slowest runs · top 20 by runtime"));
  ASSERT_TRUE(tm->Keys({"e"}));
  ASSERT_TRUE(tm->WaitForText("╭─ Events · "));
  ASSERT_TRUE(tm->Type("?"));
  ASSERT_TRUE(tm->WaitForText("toggle this help"));
  ASSERT_TRUE(tm->Type("?"));
  ASSERT_TRUE(tm->WaitForTextGone("toggle this help"));
  // The charts' zoom, pan and live tail, the lower pane's scroll.
  ASSERT_TRUE(tm->Keys({"Tab", "PPage", "NPage", "Left", "Right", "t", "j", "k"}));
  ASSERT_TRUE(tm->Type("+-[]=_"));
  ASSERT_TRUE(tm->Keys({"Tab", "k", "j", "Tab"}));
  // Another job, pinned: new targets for the event reads.
  const auto first = SelectedID(tm->Capture());
  ASSERT_TRUE(tm->Keys({"j", "Enter"}));
  ASSERT_TRUE(tm->WaitForText(" · pinned 1"));
  EXPECT_NE(SelectedID(tm->last()), first);
  ASSERT_TRUE(tm->Keys({"j", "l"}));
  ASSERT_TRUE(tm->WaitForText("╭─ Logs · "));
  // The mouse: a job, a chart's crosshair, the wheel.
  auto jobs = tm->last().FindBox("Jobs");
  ASSERT_TRUE(jobs);
  ASSERT_TRUE(tm->Click(jobs->x + 3, jobs->y + 1));
  ASSERT_TRUE(tm->WaitUntil("the first job selected", [&](const Screen& s) {
    auto rows = JobRows(s);
    return !rows.empty() && rows[0].starts_with(">");
  }));
  // A new selection's series arrive with the pass after the click.
  ASSERT_TRUE(tm->WaitUntil("the selected job's progress chart", [](const Screen& s) {
    return ChartBox(s, "progress.current").has_value();
  }));
  auto chart = ChartBox(tm->last(), "progress.current");
  ASSERT_TRUE(chart);
  ASSERT_TRUE(tm->Click(chart->x + chart->w / 2, chart->y + 2));
  ASSERT_TRUE(tm->Wheel(chart->x + chart->w / 2, chart->y + 2, true));
  ASSERT_TRUE(tm->Wheel(chart->x + chart->w / 2, chart->y + 2, false));

  // And a few passes that read what the service added meanwhile.
  const auto events = NumberAfter(tm->Capture().text(), " · events ");
  ASSERT_TRUE(events);
  ASSERT_TRUE(tm->WaitUntil("new events", [&](const Screen& s) {
    auto n = NumberAfter(s.text(), " · events ");
    return n && *n > *events;
  }));

  ASSERT_TRUE(tm->Keys({"q"}));
  ASSERT_TRUE(tm->WaitForText(std::string(kExitMarker) + "0"));
  const std::set<std::string> after = listing(home);
  EXPECT_EQ(service->Stop(), 0) << service->Log();

  for (const auto& name : after) {
    if (!before.count(name) && !writtenByService(name))
      ADD_FAILURE() << "new in the home: " << name;
  }

  const auto calls = ParseStraceLog(readFile(trace));
  const ReadOnlyAudit audit = AuditReadOnly(calls, rules);
  for (const auto& v : audit.violations) ADD_FAILURE() << v;
  // The trace saw the home at all: the database, the logs and the events
  // were read through resolved paths.
  EXPECT_GT(audit.underRoot, 100u);
  for (const char* name : {"openat", "pread64", "close"}) {
    EXPECT_TRUE(audit.namesUnderRoot.count(name)) << name;
  }
  RecordProperty("syscalls", static_cast<int>(audit.calls));
  RecordProperty("syscalls_under_home", static_cast<int>(audit.underRoot));
  std::string names;
  for (const auto& n : audit.namesUnderRoot) names += n + " ";
  RecordProperty("syscall_names_under_home", names);
}

}  // namespace
}  // namespace orvik::e2e
