#pragma once
// The message loop: Init, Update, and the refresh cycle that keeps the model
// filled (applying a pass's result, the job list, the metric list, what the
// next pass fetches and when it starts).

#include <chrono>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "monitor/model/messages.h"
#include "monitor/model/model.h"

namespace orvik::monitor {

// The background-colour request and the first refresh pass, side by side.
Cmd Init(const Model& m);

// The model's reaction to one message, and at most one command. The message
// is taken by value: a refresh result handed over as an rvalue moves its
// events and points into the model instead of copying them.
std::pair<Model, Cmd> Update(Model m, Msg msg);

// Merges a pass's result into the model; returns the timer for the next pass.
std::pair<Model, Cmd> applyRefresh(Model m, RefreshResult&& res);
std::pair<Model, Cmd> applyRefresh(Model m, const RefreshResult& res);

// Replaces the job list, keeping the selection in range and dropping pins of
// jobs that are gone. The selection follows the position, not the job id.
void setJobs(Model& m, std::vector<JobSummary> jobs);

// The sorted metric names of `points`, with chartFocus kept in range.
void rebuildMetrics(Model& m);

// The jobs whose events the next pass fetches: the selected and the pinned
// ones in byte-wise order, at most MaxOverlays of them.
std::vector<std::string> loadTargets(const Model& m);

// The wait before the next pass: short while some job is running.
std::chrono::nanoseconds nextInterval(const Model& m);

// The metric names that occur among the keys of `points`.
std::set<std::string> metricSet(const Model& m);

// Copies a refresh pass takes along to its background task. The jobs are
// the model's first job only, or none: all a pass needs is whether there are
// any.
SeqMap lastSeqSnapshot(const Model& m);
std::vector<JobSummary> jobsSnapshot(const Model& m);

}  // namespace orvik::monitor
