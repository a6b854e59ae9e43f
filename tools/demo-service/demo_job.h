#pragma once
// The demo service's records: a job as the service keeps it, the training
// run that drives a job's metrics, an event before it is numbered, and the
// remote shadows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "text_format.h"

namespace orvik::demo {

// A simulated training run: where it stands and the shape of its curves.
struct TrainingPlan {
  std::int64_t step = 0;
  std::int64_t total = 600;
  double loss0 = 2.3;      // loss at step 0
  double lossFloor = 0.2;  // loss it converges to
  double tau = 150;        // steps for the loss gap to shrink by e
  double accuracyMax = 0.9;
  double baseLR = 3e-4;
  std::int64_t warmup = 30;
  std::int64_t evalEvery = 50;
  std::int64_t progressEvery = 5;
  std::optional<std::int64_t> failAt{};  // the step at which the run dies
  bool metrics = true;  // false: a batch job that only reports progress, every step
};

// One row of `jobs` plus the service's bookkeeping for it.
struct DemoJob {
  std::string id;
  std::string name;
  std::string command;
  std::string status;
  std::optional<std::int64_t> pid{};
  std::optional<std::int64_t> workerPid{};
  std::optional<std::int64_t> exitCode{};
  std::string stopRequestedAt;  // empty for NULL
  std::string createdAt;
  std::string updatedAt;
  std::string startedAt;  // empty for NULL
  std::string endedAt;    // empty for NULL
  std::vector<std::string> tags;
  std::string notes;
  std::string runJSON;
  std::string stdoutPath;  // relative to the state home
  std::string stderrPath;
  std::string eventsPath;

  std::int64_t lastSeq = 0;  // highest seq written
  // For a job that hangs: when it wrote its last event. It stays "running"
  // and writes nothing more. 0 for every other job.
  Millis hungAt = 0;
  std::optional<TrainingPlan> training{};
};

// An event before the writer numbers it.
struct DemoEvent {
  Millis at = 0;
  std::string type;
  std::string level = "info";
  std::string message;
  std::string dataJSON = "{}";
  std::string source = "worker";
};

struct DemoRemote {
  std::string id;
  std::int64_t stateEpoch = 1;
};

struct DemoShadow {
  std::string remoteID;
  std::string remoteJobID;
  std::string status;
  std::string payloadJSON;  // empty for NULL
  std::string createdAt;
  std::string updatedAt;
  std::int64_t stateEpoch = 1;
  std::string suppressedAt;  // empty for NULL
  std::string supersededAt;  // empty for NULL
};

}  // namespace orvik::demo
