#include "monitor/sources/remote_reader.h"

#include <sys/stat.h>

#include <iterator>
#include <utility>
#include <vector>

#include "monitor/sources/remote_shadows.h"

namespace orvik::monitor {

RemoteShadowReader::RemoteShadowReader(const Config& cfg)
    : path_(cfg.RemoteDBPath), limit_(cfg.JobLimit), budget_(cfg.RemoteQueryTimeout) {}

void RemoteShadowReader::ReadInto(RefreshResult& res) {
  if (path_.empty()) return;
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (closed_) return;
  }
  // The budget starts here, after the local reads of the pass, so a slow or
  // endless remote database can never take their time.
  const auto now = std::chrono::steady_clock::now();
  const Deadline deadline = now + budget_;
  auto read =
      LoadRemoteShadows(path_, limit_, deadline, now >= countAgainAt_,
                        [this](const std::shared_ptr<ReadOnlyDB>& db) { return track(db); });
  if (!read) {
    ++res.Warnings;
    return;
  }
  if (read->MissedWALCommits) ++res.Warnings;
  if (read->CountFailed) {
    ++res.Warnings;
    countAgainAt_ = std::chrono::steady_clock::now() + countRetry;
  }
  std::vector<JobSummary> shadows = ProjectShadows(read->Rows);
  res.Jobs.insert(res.Jobs.end(), std::make_move_iterator(shadows.begin()),
                  std::make_move_iterator(shadows.end()));
  res.RemoteLeftOut = read->LeftOut;
}

bool RemoteShadowReader::track(const std::shared_ptr<ReadOnlyDB>& db) {
  std::lock_guard<std::mutex> lock(mu_);
  if (closed_) return false;
  active_ = db;
  return true;
}

void RemoteShadowReader::Close() {
  std::shared_ptr<ReadOnlyDB> active;
  {
    std::lock_guard<std::mutex> lock(mu_);
    closed_ = true;
    active = active_.lock();
    active_.reset();
  }
  if (active) active->Cancel();
}

}  // namespace orvik::monitor
