/*
 * Builds the home for the follow measurement and feeds its log: MakeFollowHome must run first,
 * since it creates the log file and points the running job's stdout_path at it; AppendLogLines
 * then writes step lines to that file in batches.
 */
#include "follow_home.h"

#include <SQLiteCpp/Database.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <thread>

#include "bench_homes.h"

namespace orvik::bench {

Status MakeFollowHome(const std::string& home, std::string& logPath) {
  if (Status s = MakeIdleHome(home); !s) return s;
  std::error_code ec;
  std::filesystem::create_directories(home + "/logs", ec);
  if (ec) return Error(home + "/logs: " + ec.message());
  logPath = home + "/logs/idle-job.out";
  // Append mode creates the file empty when absent and keeps any lines already in it.
  std::ofstream(logPath, std::ios::app);
  try {
    SQLite::Database db(home + "/jobs.sqlite", SQLite::OPEN_READWRITE);
    db.exec("UPDATE jobs SET stdout_path = 'logs/idle-job.out' WHERE job_id = 'idle-job'");
  } catch (const std::exception& e) {
    return Error(home + "/jobs.sqlite: " + e.what());
  }
  return Status();
}

Status AppendLogLines(const std::string& path, int perSecond) {
  std::FILE* f = std::fopen(path.c_str(), "a");
  if (f == nullptr) return Error(path + ": cannot open for appending");
  // Batches are a tenth of the rate by integer division: 25 gives 2 lines a batch, ten batches a
  // second, so 20 lines a second; any rate under 10 falls to batches of 1.
  const int perBatch = perSecond / 10 > 0 ? perSecond / 10 : 1;
  for (long step = 0;;) {
    for (int i = 0; i < perBatch; ++i, ++step) {
      std::fprintf(f, "step %ld loss=0.1234 acc=0.9876 lr=0.001 tokens/s=51234.5\n", step);
    }
    if (std::fflush(f) != 0) {
      std::fclose(f);
      return Error(path + ": write failed");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace orvik::bench
