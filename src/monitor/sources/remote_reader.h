#pragma once
// The remote shadow read of a refresh pass: bounded in rows and in time,
// kept while the remote database does not change, and cancellable from
// another thread when the monitor closes.

#include <sys/types.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "config/config.h"
#include "monitor/records/records.h"
#include "monitor/sources/remote_shadows.h"
#include "state/read_only_db.h"

namespace orvik::monitor {

// What a reader's decisions follow besides the settings; tests give their
// own. The time a read may take is always measured on the real clock.
struct RemoteReaderOptions {
  // When a read that ran out of time may be tried again.
  std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
  // Against the files' modification times: a file changed within the last
  // moment may change again without its size or time showing it.
  std::function<std::chrono::system_clock::time_point()> wall = std::chrono::system_clock::now;
  // The shape of the steps the count of the shadows left out is taken in.
  ShadowCount countSteps{};
};

class RemoteShadowReader {
 public:
  explicit RemoteShadowReader(const Config& cfg, RemoteReaderOptions options = {});

  // Appends the newest JobLimit live shadows to res.Jobs and counts the rest
  // in res.RemoteLeftOut. A read that fails or outlasts RemoteQueryTimeout
  // adds one warning and no shadows; a WAL database whose newest commits the
  // read cannot see adds one warning as well. A missing file is no warning.
  //
  // While the database and its -wal file keep their identity, size and
  // modification time, a pass gives what the last read gave without reading,
  // whether that was shadows, a failure or a read that ran out of time. A
  // read that ran out of time is tried again on a change only once its
  // back-off (doubling from backoffFirst up to backoffMax) has passed.
  //
  // Counting the rest is a scan of every shadow, taken in steps over as many
  // passes as it needs, each within what is left of the pass's budget; the
  // count shows as unknown until it is done.
  void ReadInto(RefreshResult& res);

  static constexpr std::chrono::seconds backoffFirst{1};
  static constexpr std::chrono::seconds backoffMax{30};
  // A file whose modification time is this close to the clock is read again
  // on the next pass even when nothing about it looks changed.
  static constexpr std::chrono::seconds racyWindow{1};

  // From any thread: interrupts a read in progress; later reads do nothing.
  void Close();

 private:
  // What tells one state of the remote database from another.
  struct FileStamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    friend bool operator==(const FileStamp& a, const FileStamp& b) {
      return a.exists == b.exists && a.dev == b.dev && a.ino == b.ino && a.size == b.size &&
             a.mtime.tv_sec == b.mtime.tv_sec && a.mtime.tv_nsec == b.mtime.tv_nsec;
    }
  };
  struct Stamp {
    FileStamp db, wal;
    bool shm = false;  // decides how the file is opened and what it misses
    friend bool operator==(const Stamp&, const Stamp&) = default;
  };
  // The outcome of the last read, and the stamp it was taken under.
  struct Kept {
    Stamp stamp;
    bool racy = false;  // the stamp may not show the next change
    bool failed = false;
    bool timedOut = false;
    bool unreadWAL = false;
    bool countFailed = false;
    std::vector<JobSummary> shadows;
    std::int64_t leftOut = 0;
    std::optional<ShadowCount> count;  // a count under way
  };

  Stamp stampNow() const;
  void readAfresh(const Stamp& stamp, Deadline deadline);
  void countOn(Deadline deadline);
  // Takes the count's progress into the kept outcome.
  void settleCount(const ShadowCount& count, bool full);
  bool track(const std::shared_ptr<ReadOnlyDB>& db);

  const std::string path_;
  const std::int64_t limit_;
  const std::chrono::nanoseconds budget_;
  const RemoteReaderOptions options_;
  std::mutex mu_;
  std::weak_ptr<ReadOnlyDB> active_;
  bool closed_ = false;
  // Only touched by the pass in flight, one at a time.
  std::optional<Kept> kept_;
  std::chrono::steady_clock::duration backoff_{};
  std::chrono::steady_clock::time_point retryAt_{};
};

}  // namespace orvik::monitor
