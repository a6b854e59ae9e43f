#pragma once
// The demo's job service: writes the starting snapshot with each job's
// history, then moves the running jobs forward, finishes them and starts
// queued ones, submitting new work as the queue drains.

#include <cstdint>
#include <map>
#include <vector>

#include "base/result.h"
#include "demo_job.h"
#include "random.h"
#include "state_writer.h"

namespace orvik::demo {

class DemoScenario {
 public:
  DemoScenario(StateWriter& writer, std::uint64_t seed, Millis now);

  // Writes every job with its events and logs up to `now`, and the remote
  // shadow database. The same seed and `now` give the same files.
  Status WriteSnapshot();

  // Adds a running job that stopped writing `quiet` ago and never writes
  // again; before WriteSnapshot.
  void AddHungJob(Millis quiet);

  // Lets `steps` training steps per running job happen between the last call
  // (or the snapshot) and `now`. Fractions carry over to the next call.
  Status Advance(Millis now, double steps);

 private:
  Status writeHistory(DemoJob& job);
  Status flush(DemoJob& job, const std::vector<DemoEvent>& events, const std::string& out,
               const std::string& err);
  Status finish(DemoJob& job, const std::string& status, std::int64_t exitCode, Millis at);
  Status startNextQueued(Millis at);

  StateWriter& writer_;
  DemoRandom rng_;
  Millis snapshotAt_;
  Millis lastAdvance_;
  std::vector<DemoJob> jobs_;
  std::vector<DemoRemote> remotes_;
  std::vector<DemoShadow> shadows_;
  std::map<std::string, double> carry_;  // fractional steps per job id
  std::int64_t submitted_ = 0;
};

}  // namespace orvik::demo
