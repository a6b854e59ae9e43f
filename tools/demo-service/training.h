#pragma once
// What a training job reports: its metric curves, progress, evaluations,
// checkpoints and log lines, one step at a time.

#include <string>
#include <vector>

#include "demo_job.h"
#include "random.h"

namespace orvik::demo {

// What one step adds to a job's events and logs.
struct StepOutput {
  std::vector<DemoEvent> events;
  std::string stdoutText;
  std::string stderrText;
  bool finished = false;  // the plan reached its last step
  bool failed = false;    // the plan's failure step was reached
};

// Advances plan.step by one and reports that step at the given time: a
// "metric" event (loss, accuracy, learning_rate; "_step"; stage "train"),
// every progressEvery steps a "progress" event, every evalEvery steps an
// evaluation "metric" event (stage "eval") and a "checkpoint" event.
StepOutput TrainingStep(TrainingPlan& plan, DemoRandom& rng, Millis at);

// The events and log lines of a job that starts running.
StepOutput StartOutput(const DemoJob& job, Millis at);
// ... that ends with the given status ("completed", "cancelled").
StepOutput EndOutput(const DemoJob& job, const std::string& status, Millis at);

}  // namespace orvik::demo
