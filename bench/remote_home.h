#pragma once
// The state homes of the measurements with a remote shadow database beside
// the idle home (bench/idle_cpu.sh, IDLE_CPU_HOME=remote-endless and
// remote-200k; bench/remote_count.sh), and their budgets.

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "results.h"

namespace orvik::bench {

// remote_shadows as a view whose rows never end.
inline constexpr std::int64_t endlessShadows = -1;

// The idle home (MakeIdleHome) with remote.sqlite holding `shadows` live
// shadows of one remote, or endlessShadows.
Status MakeRemoteHome(const std::string& home, std::int64_t shadows);

// The files the measurements of the real program wrote, each
// "<figure> <seconds>"; empty names one that was not run.
struct RemoteFigureFiles {
  std::string idle;         // the plain idle home (bench/idle_cpu.sh)
  std::string idleEndless;  // with an endless remote view
  std::string idleShadows;  // with 200 000 live shadows
  std::string exactCount;   // seconds until 1 000 000 shadows are counted
  std::string hugeWindows;  // the largest 30 s window, 10M-event home
};

std::vector<Budget> RemoteBudgets(const RemoteFigureFiles& files);

}  // namespace orvik::bench
