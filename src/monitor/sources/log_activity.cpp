/*
 * Stats the stdout and stderr paths of each running, non-shadow job, resolved with resolvePath
 * against cfg, and stores the later modification time.
 */
#include "monitor/sources/log_activity.h"

#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <string>

namespace orvik::monitor {

namespace {

std::optional<std::chrono::system_clock::time_point> modifiedAt(const std::string& path) {
  if (path.empty()) return std::nullopt;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // The seconds and nanoseconds of st_mtim are summed into nanoseconds before conversion to the
  // system clock's tick.
  const auto since =
      std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(since));
}

}  // namespace

void ReadLogWriteTimes(const Config& cfg, std::vector<JobSummary>& jobs) {
  for (JobSummary& job : jobs) {
    if (job.Shadow || job.Status != "running") continue;
    // Reset first, so a job whose files are both gone shows no time from an earlier pass.
    job.LogWrittenAt.reset();
    for (const std::string* path : {&job.StdoutPath, &job.StderrPath}) {
      const auto at = modifiedAt(resolvePath(cfg, *path));
      if (at && (!job.LogWrittenAt || *at > *job.LogWrittenAt)) job.LogWrittenAt = at;
    }
  }
}

}  // namespace orvik::monitor
