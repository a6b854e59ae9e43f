/*
 * Reads the live remote shadows into each refresh pass and keeps the outcome of the last read,
 * keyed by a stamp of the database and its -wal file, so that a file that has not changed is not
 * read again. ReadInto stamps the files and then takes one of three paths: it reads afresh through
 * LoadRemoteShadows, it goes on with a count of left-out shadows begun earlier, or it reuses what
 * is kept. Every path ends by turning the kept outcome into warnings, jobs and the left-out
 * figure. settleCount folds a count's progress into the kept outcome. track and Close share mu_,
 * so that Close from another thread can cancel the connection in use and refuse the reads that
 * follow.
 */
#include "monitor/sources/remote_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "monitor/sources/remote_shadows.h"

namespace orvik::monitor {

RemoteShadowReader::RemoteShadowReader(const Config& cfg, RemoteReaderOptions options)
    : path_(cfg.RemoteDBPath),
      limit_(cfg.JobLimit),
      budget_(cfg.RemoteQueryTimeout),
      options_(std::move(options)) {}

RemoteShadowReader::Stamp RemoteShadowReader::stampNow() const {
  // A failed stat gives a stamp with exists false and every other field zero, so a file that has
  // vanished compares equal to one that was never there.
  auto stampOf = [](const std::string& path) {
    FileStamp f;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return f;
    f.exists = true;
    f.dev = st.st_dev;
    f.ino = st.st_ino;
    f.size = st.st_size;
    f.mtime = st.st_mtim;
    return f;
  };
  Stamp s;
  s.db = stampOf(path_);
  s.wal = stampOf(path_ + "-wal");
  struct stat st {};
  // Only the presence of the -shm file is kept, but it appearing or vanishing changes the stamp
  // and so forces a fresh read.
  s.shm = ::stat((path_ + "-shm").c_str(), &st) == 0;
  return s;
}

void RemoteShadowReader::ReadInto(RefreshResult& res) {
  if (path_.empty()) return;
  const Stamp stamp = stampNow();
  // A missing database leaves kept_ as it was and adds nothing; when the file appears, its stamp
  // differs and the next pass reads it.
  if (!stamp.db.exists) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // The closed flag is checked here before any work, and again in track once a connection
    // exists, since Close may run in between.
    if (closed_) return;
  }
  // The budget starts here, after the local reads of the pass, so a slow or
  // endless remote database can never take their time.
  const Deadline deadline = std::chrono::steady_clock::now() + budget_;
  // A racy stamp is never taken as unchanged, so a file written within the last second is read
  // again on every pass until its time has aged.
  const bool unchanged = kept_ && kept_->stamp == stamp && !kept_->racy;
  const bool backingOff = kept_ && kept_->timedOut && options_.now() < retryAt_;
  // Unchanged wins over back-off: an unchanged file is never read again. A changed file is not
  // read while backing off either, so it gives the kept timeout again until retryAt_.
  if (!unchanged && !backingOff) {
    readAfresh(stamp, deadline);
  } else if (unchanged && kept_->count) {
    countOn(deadline);
  }
  if (!kept_) return;
  auto warn = [&res](bool on, const char* reason) {
    if (on) AddWarning(res, Warning{WarningSource::remote, "", "remote.sqlite", reason});
  };
  warn(kept_->unreadWAL, "newest commits unread: its -shm file is missing");
  warn(kept_->failed, kept_->timedOut ? "not read in time" : "could not be read");
  warn(kept_->countFailed, "live shadows could not be counted");
  res.Jobs.insert(res.Jobs.end(), kept_->shadows.begin(), kept_->shadows.end());
  res.RemoteLeftOut = kept_->leftOut;
}

void RemoteShadowReader::readAfresh(const Stamp& stamp, Deadline deadline) {
  Kept k;
  k.stamp = stamp;
  // A change within the file system's last tick of time can leave size and
  // time as they were; only a stamp older than that is trusted.
  const auto newest = std::max(stamp.db.mtime.tv_sec, stamp.wal.mtime.tv_sec);
  const auto wall =
      std::chrono::duration_cast<std::chrono::seconds>(options_.wall().time_since_epoch()).count();
  // The comparison is in whole seconds: with a newest mtime of 1000, a wall of 1000 gives 1000 >=
  // 999 (racy), and a wall of 1002 gives 1000 >= 1001 (trusted). A missing -wal has mtime 0, so
  // the database's time decides.
  k.racy = newest >= wall - racyWindow.count();
  // Each fresh read starts its count again from options_.countSteps, discarding any progress made
  // on the earlier state of the file.
  ShadowCount count = options_.countSteps;
  auto read =
      LoadRemoteShadows(path_, limit_, deadline, &count,
                        [this](const std::shared_ptr<ReadOnlyDB>& db) { return track(db); });
  if (!read) {
    k.failed = true;
    k.timedOut = IsDeadlineExceeded(read.error());
    if (k.timedOut) {
      // The back-off doubles from backoffFirst and is capped at backoffMax: 1, 2, 4, 8, 16, then
      // 30 seconds for every later timeout.
      backoff_ = backoff_ == backoff_.zero()
                     ? std::chrono::steady_clock::duration(backoffFirst)
                     : std::min<std::chrono::steady_clock::duration>(backoff_ * 2, backoffMax);
      retryAt_ = options_.now() + backoff_;
    } else if (read.error().kind() == ErrorKind::Busy) {
      // A lock or a closing reader says nothing about the file: read it
      // again next pass.
      k.racy = true;
    }
    kept_ = std::move(k);
    return;
  }
  // A successful read resets the back-off, so a later timeout starts again at backoffFirst.
  backoff_ = backoff_.zero();
  k.unreadWAL = read->MissedWALCommits;
  k.shadows = ProjectShadows(read->Rows);
  k.leftOut = read->LeftOut;
  kept_ = std::move(k);
  // This runs after kept_ is assigned because settleCount writes through kept_.
  settleCount(count, read->Full);
}

void RemoteShadowReader::countOn(Deadline deadline) {
  ShadowCount& count = *kept_->count;
  Status s = ContinueShadowCount(
      path_, count, deadline, [this](const std::shared_ptr<ReadOnlyDB>& db) { return track(db); });
  // Running out of time keeps the count's finished steps for the next pass; any other error ends
  // the count as failed.
  if (!s && !IsDeadlineExceeded(s.error())) count.failed = true;
  settleCount(count, true);
}

// A page that is not full keeps the leftOut the read gave. A finished count gives live minus
// shown, clamped at zero: 1200 live with 1000 shown gives 200. Otherwise leftOut stays
// LeftOutUnknown while the count runs or after it fails.
void RemoteShadowReader::settleCount(const ShadowCount& count, bool full) {
  Kept& k = *kept_;
  if (!full) {
    k.count.reset();
    return;
  }
  if (count.done) {
    k.leftOut = std::max<std::int64_t>(0, count.live - static_cast<std::int64_t>(k.shadows.size()));
    k.count.reset();
  } else if (count.failed) {
    k.leftOut = LeftOutUnknown;
    k.countFailed = true;
    k.count.reset();
  } else {
    k.leftOut = LeftOutUnknown;
    k.count = count;
  }
}

// This is called with each connection a read opens. Holding only a weak_ptr leaves the
// connection's lifetime to the read, while Close can still reach it.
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
  // Cancel is called after mu_ is released, on a shared_ptr taken under the lock.
  if (active) active->Cancel();
}

}  // namespace orvik::monitor
