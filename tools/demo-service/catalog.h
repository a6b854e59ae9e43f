#pragma once
// The jobs, remotes and shadows a demo state home starts with, and the
// templates of the jobs submitted while it runs.

#include <cstdint>
#include <vector>

#include "demo_job.h"
#include "random.h"

namespace orvik::demo {

// The starting world. Job times are laid out relative to `now`; the
// training plans of started jobs hold the step each run has reached, which
// the snapshot replays as history.
struct DemoWorld {
  std::vector<DemoJob> jobs;
  std::vector<DemoRemote> remotes;
  std::vector<DemoShadow> shadows;
};

DemoWorld BuildCatalog(DemoRandom& rng, Millis now);

// A freshly submitted, queued training job; `serial` picks its template and
// makes its name unique.
DemoJob SubmitJob(DemoRandom& rng, std::int64_t serial, Millis now);

// A running job that stopped writing `quiet` before `now` and never writes
// again: the job that hangs.
DemoJob HungJob(DemoRandom& rng, Millis now, Millis quiet);

// A new job id: "job-" and eight hexadecimal digits.
std::string NewJobID(DemoRandom& rng);

}  // namespace orvik::demo
