#pragma once
// The state home and the log writer of the idle measurement with the log
// pane following a growing log (bench/idle_cpu.sh, IDLE_CPU_HOME=follow).

#include <string>

#include "base/result.h"

namespace orvik::bench {

// The idle home (MakeIdleHome) whose running job "idle-job" writes its
// standard output to logs/idle-job.out below home; returns that file's path
// through `logPath`.
Status MakeFollowHome(const std::string& home, std::string& logPath);

// Appends `perSecond` lines a second to the file, ten batches a second, as
// a training job prints its steps, until the process is stopped; returns
// only on failure.
Status AppendLogLines(const std::string& path, int perSecond);

}  // namespace orvik::bench
