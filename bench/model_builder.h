#pragma once
// Models filled the way the program fills them: metric events go through the
// series store in passes of EventBatchLimit events per job, and every pass's
// result goes through Update as a refresh message.

#include <chrono>
#include <memory>

#include "monitor/model/model.h"

namespace orvik::bench {

struct ModelShape {
  int jobs = 100;          // jobs in the list
  int charted = 8;         // the first ones, pinned, with metric events
  int metrics = 6;         // numeric keys per event
  int eventsPerJob = 200;  // metric events of each charted job
  int width = 250;
  int height = 60;
};

// The dashboard following running jobs as the demo shows it: 160 × 48, 12
// jobs, 4 of them charted over 4 metrics with 300 events each.
inline ModelShape FollowingShape() {
  ModelShape shape;
  shape.jobs = 12;
  shape.charted = 4;
  shape.metrics = 4;
  shape.eventsPerJob = 300;
  shape.width = 160;
  shape.height = 48;
  return shape;
}

// A clock the benchmark sets; the model reads its time through it.
struct FixedClock {
  std::shared_ptr<std::chrono::system_clock::time_point> at =
      std::make_shared<std::chrono::system_clock::time_point>();
};

// The filled model, sized to shape.width × shape.height, first job selected,
// event pane open, "now" read from clock.
monitor::Model BuildModel(const ModelShape& shape, const FixedClock& clock);

// The model 250 ms later, after a pass that brought every charted job's
// event `seq` (the next after the ones it has), as a running job's refresh.
monitor::Model AdvanceModel(monitor::Model m, const ModelShape& shape, const FixedClock& clock,
                            std::int64_t seq);

}  // namespace orvik::bench
