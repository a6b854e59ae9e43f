#pragma once
// The remote shadow read of a refresh pass: bounded in rows and in time,
// and cancellable from another thread when the monitor closes.

#include <chrono>
#include <memory>
#include <mutex>

#include "config/config.h"
#include "monitor/records/records.h"
#include "state/read_only_db.h"

namespace orvik::monitor {

class RemoteShadowReader {
 public:
  explicit RemoteShadowReader(const Config& cfg);

  // Appends the newest JobLimit live shadows to res.Jobs and counts the rest
  // in res.RemoteLeftOut. A read that fails or outlasts RemoteQueryTimeout
  // adds one warning and no shadows; a WAL database whose newest commits the
  // read cannot see adds one warning as well. A missing file is no warning.
  //
  // Counting the rest scans every shadow. When that does not fit in the
  // time left, the shadows are still shown, the pass counts one warning, the
  // count is shown as unknown and is not tried again for countRetry, so a
  // huge remote database does not cost its scan on every pass.
  void ReadInto(RefreshResult& res);

  static constexpr std::chrono::seconds countRetry{10};

  // From any thread: interrupts a read in progress; later reads do nothing.
  void Close();

 private:
  bool track(const std::shared_ptr<ReadOnlyDB>& db);

  const std::string path_;
  const std::int64_t limit_;
  const std::chrono::nanoseconds budget_;
  std::mutex mu_;
  std::weak_ptr<ReadOnlyDB> active_;
  bool closed_ = false;
  // Only touched by the pass in flight, one at a time.
  std::chrono::steady_clock::time_point countAgainAt_{};
};

}  // namespace orvik::monitor
