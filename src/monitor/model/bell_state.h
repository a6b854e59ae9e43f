#pragma once
// What the bell keeps in the model: whether it is on, what it saw of the jobs
// last pass, and the user's command that each of its signals also runs.

#include <memory>

#include "monitor/model/job_watch.h"
#include "monitor/model/notify_command.h"

namespace orvik::monitor {

struct Bell {
  // The bell rings on job ends and stalls ("b").
  bool on = false;
  JobWatch watch;
  // What each signal also runs (ORVIK_NOTIFY_COMMAND); null when there is
  // none.
  std::shared_ptr<SignalCommand> notifyCommand;
};

}  // namespace orvik::monitor
