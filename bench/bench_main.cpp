// The benchmark program: runs the suite, then prints the budget table.
//
//   orvik_bench [benchmark flags] [--idle-cpu-file=FILE] [--demo-bytes-file=FILE]
//               [--demo-follow-bytes-file=FILE] [--paste-file=FILE]
//               [--demo-vs-htop-file=FILE] [--churn-soak-file=FILE]
//               [--idle-running-cpu-file=FILE]
//   orvik_bench --make-idle-home=DIR     (for bench/idle_cpu.sh)
//   orvik_bench --hold-db=FILE           keeps FILE open as a job service does,
//                                        until stopped by a signal
//   orvik_bench --make-huge-home=DIR     a copy of the 10M-event home in DIR
//   orvik_bench --append-events=FILE     a writer appending 20 events/s to
//                                        FILE's running jobs, until stopped
//   orvik_bench --make-follow-home=DIR   the idle home with a stdout log for
//                                        its running job (logs/idle-job.out)
//   orvik_bench --append-log=FILE        appends 100 lines/s to FILE, until
//                                        stopped
//   orvik_bench --make-jobs-home=DIR     100 000 jobs and a running one in DIR
//   orvik_bench --make-unindexed-jobs-home=DIR  the same without the index
//                                        on (status, updated_at)
//   orvik_bench --make-running-jobs-home=DIR --jobs=N
//                                        N jobs in DIR, 3 of them running
//   orvik_bench --start-jobs=FILE        starts a job in FILE every 0.2 s,
//                                        until stopped
//   orvik_bench --churn-writer=DIR       writes a home in DIR that starts a job
//                                        every 250 ms (for bench/soak.sh)
//   orvik_bench --churn-soak-writer=DIR  writes a home in DIR that starts a job
//                                        every 200 ms with 200 events, the
//                                        newest 3 running (bench/churn_soak.sh)
//   orvik_bench --make-remote-home=DIR --remote-shadows=N|endless
//                                        the idle home with a remote database
//                                        of N live shadows or an endless view
//
// Exits with 1 when a measured budget is over.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench_homes.h"
#include "churn_writer.h"
#include "follow_home.h"
#include "jobs_homes.h"
#include "remote_home.h"
#include "results.h"

namespace {

// Takes "--name=value" out of argv; returns the value, or "" when absent.
std::string takeFlag(int& argc, char** argv, const char* name) {
  const std::string prefix = std::string("--") + name + "=";
  std::string value;
  int out = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) {
      value = argv[i] + prefix.size();
    } else {
      argv[out++] = argv[i];
    }
  }
  argc = out;
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string idleHome = takeFlag(argc, argv, "make-idle-home");
  if (!idleHome.empty()) {
    orvik::Status s = orvik::bench::MakeIdleHome(idleHome);
    if (!s) std::fprintf(stderr, "orvik_bench: %s\n", s.error().message().c_str());
    return s ? 0 : 1;
  }
  const std::string followHome = takeFlag(argc, argv, "make-follow-home");
  if (!followHome.empty()) {
    std::string logPath;
    orvik::Status s = orvik::bench::MakeFollowHome(followHome, logPath);
    if (!s) std::fprintf(stderr, "orvik_bench: %s\n", s.error().message().c_str());
    return s ? 0 : 1;
  }
  const std::string appendLog = takeFlag(argc, argv, "append-log");
  if (!appendLog.empty()) {
    orvik::Status s = orvik::bench::AppendLogLines(appendLog, 100);
    if (!s) std::fprintf(stderr, "orvik_bench: %s\n", s.error().message().c_str());
    return 1;
  }
  const std::string holdDB = takeFlag(argc, argv, "hold-db");
  if (!holdDB.empty()) {
    orvik::Status s = orvik::bench::HoldDatabase(holdDB);
    if (!s) std::fprintf(stderr, "orvik_bench: %s\n", s.error().message().c_str());
    return 1;
  }
  const std::string hugeHome = takeFlag(argc, argv, "make-huge-home");
  if (!hugeHome.empty()) {
    orvik::Status s = orvik::bench::CopyHugeHome(hugeHome);
    if (!s) std::fprintf(stderr, "orvik_bench: %s\n", s.error().message().c_str());
    return s ? 0 : 1;
  }
  const std::string appendTo = takeFlag(argc, argv, "append-events");
  if (!appendTo.empty()) {
    orvik::Status s = orvik::bench::AppendEvents(appendTo, 20);
    if (!s) std::fprintf(stderr, "orvik_bench: %s\n", s.error().message().c_str());
    return 1;
  }
  const std::string remoteHome = takeFlag(argc, argv, "make-remote-home");
  const std::string remoteShadows = takeFlag(argc, argv, "remote-shadows");
  if (!remoteHome.empty()) {
    const std::int64_t shadows = remoteShadows == "endless" ? orvik::bench::endlessShadows
                                                            : std::atoll(remoteShadows.c_str());
    orvik::Status s = orvik::bench::MakeRemoteHome(remoteHome, shadows);
    if (!s) std::fprintf(stderr, "orvik_bench: %s\n", s.error().message().c_str());
    return s ? 0 : 1;
  }
  for (const bool indexed : {true, false}) {
    const std::string jobsHome =
        takeFlag(argc, argv, indexed ? "make-jobs-home" : "make-unindexed-jobs-home");
    if (!jobsHome.empty()) {
      orvik::Status s = orvik::bench::MakeJobsHome(jobsHome, indexed);
      if (!s) std::fprintf(stderr, "orvik_bench: %s\n", s.error().message().c_str());
      return s ? 0 : 1;
    }
  }
  const std::string runningHome = takeFlag(argc, argv, "make-running-jobs-home");
  const std::string jobCount = takeFlag(argc, argv, "jobs");
  if (!runningHome.empty()) {
    orvik::Status s =
        orvik::bench::MakeRunningJobsHome(runningHome, std::atoll(jobCount.c_str()) - 3, 3);
    if (!s) std::fprintf(stderr, "orvik_bench: %s\n", s.error().message().c_str());
    return s ? 0 : 1;
  }
  const std::string startJobs = takeFlag(argc, argv, "start-jobs");
  if (!startJobs.empty()) {
    orvik::Status s = orvik::bench::StartJobs(startJobs, std::chrono::milliseconds(200));
    if (!s) std::fprintf(stderr, "orvik_bench: %s\n", s.error().message().c_str());
    return 1;
  }
  const std::string churnHome = takeFlag(argc, argv, "churn-writer");
  const std::string churnSoakHome = takeFlag(argc, argv, "churn-soak-writer");
  if (!churnHome.empty() || !churnSoakHome.empty()) {
    const orvik::bench::ChurnRate soakRate{
        .every = std::chrono::milliseconds(200), .eventsPerJob = 200, .kept = 0, .running = 3};
    orvik::Status s = churnHome.empty() ? orvik::bench::RunChurnWriter(churnSoakHome, soakRate)
                                        : orvik::bench::RunChurnWriter(churnHome);
    if (!s) std::fprintf(stderr, "orvik_bench: %s\n", s.error().message().c_str());
    return 1;
  }
  const std::string idleFile = takeFlag(argc, argv, "idle-cpu-file");
  const std::string idleHugeFile = takeFlag(argc, argv, "idle-huge-cpu-file");
  const std::string idleFollowFile = takeFlag(argc, argv, "idle-follow-cpu-file");
  const orvik::bench::RemoteFigureFiles remoteFiles{
      .idle = idleFile,
      .idleEndless = takeFlag(argc, argv, "idle-endless-remote-cpu-file"),
      .idleShadows = takeFlag(argc, argv, "idle-remote-shadows-cpu-file"),
      .exactCount = takeFlag(argc, argv, "remote-count-file"),
      .hugeWindows = takeFlag(argc, argv, "idle-huge-windows-file"),
  };
  const std::string idleJobsFile = takeFlag(argc, argv, "idle-jobs-cpu-file");
  const std::string idleJobsWriterFile = takeFlag(argc, argv, "idle-jobs-writer-cpu-file");
  orvik::bench::LiveFiles live;
  live.demo = takeFlag(argc, argv, "demo-bytes-file");
  live.demoFollow = takeFlag(argc, argv, "demo-follow-bytes-file");
  live.paste = takeFlag(argc, argv, "paste-file");
  live.htop = takeFlag(argc, argv, "demo-vs-htop-file");
  live.churnSoak = takeFlag(argc, argv, "churn-soak-file");
  live.idleRunning = takeFlag(argc, argv, "idle-running-cpu-file");

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  orvik::bench::CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::vector<orvik::bench::Budget> budgets = orvik::bench::ComputeBudgets(
      reporter, idleFile, idleHugeFile, idleFollowFile, idleJobsFile, idleJobsWriterFile, live);
  for (orvik::bench::Budget& b : orvik::bench::RemoteBudgets(remoteFiles)) {
    budgets.push_back(std::move(b));
  }
  const bool ok = orvik::bench::PrintBudgets(budgets);
  return ok ? 0 : 1;
}
