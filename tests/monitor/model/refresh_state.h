#pragma once
// A refresh's effect on a model in a comparable form, and a model and a
// result to apply, shared by the tests of dispatch and of merging.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "monitor/model/model.h"
#include "monitor/model/model_builders.h"

namespace orvik::monitor::modeltest {

inline std::vector<std::string> ids(const std::vector<JobSummary>& jobs) {
  std::vector<std::string> out;
  for (const auto& j : jobs) out.push_back(j.JobID);
  return out;
}

// What a refresh result can change, in a comparable form.
struct DataState {
  std::vector<std::string> jobs;
  std::map<std::string, std::vector<std::int64_t>> events;
  std::map<std::string, std::size_t> points;
  std::map<std::string, std::int64_t> lastSeq;
  std::vector<std::string> metrics;
  std::int64_t warnings;
  std::int64_t malformed;
  bool loading;
  std::string mode;
  friend bool operator==(const DataState&, const DataState&) = default;
};

inline DataState data(const Model& m) {
  DataState d{ids(m.jobs), {}, {}, {}, m.metrics, m.warnings, m.malformed, m.loading, m.mode};
  for (const auto& [id, evs] : m.events) d.events[id] = seqs(evs);
  for (const auto& [key, pts] : m.points) d.points[key.JobID + "/" + key.Metric] = pts.size();
  for (const auto& [id, s] : m.lastSeq) d.lastSeq[id] = s;
  return d;
}

// Jobs a, b, c with a few events and points of a already collected.
inline Model collected() {
  Model m = modelWith(jobsNamed({"a", "b", "c"}));
  m.events["a"] = eventRun("a", 1, 3);
  m.lastSeq["a"] = 3;
  m.points[SeriesKey{"a", "loss"}] = pointRun(1, 3);
  m.metrics = {"loss"};
  m.loading = false;
  return m;
}

// A result that would change everything DataState covers.
inline RefreshResult busyResult() {
  RefreshResult res;
  res.JobsOK = true;
  res.Jobs = jobsNamed({"x", "y"});
  res.Events["a"] = eventRun("a", 4, 3);
  res.Points[SeriesKey{"a", "loss"}] = pointRun(4, 3);
  res.Points[SeriesKey{"a", "acc"}] = pointRun(4, 3);
  res.Warnings = 5;
  res.Malformed = 2;
  res.Mode = "fallback";
  return res;
}
}  // namespace orvik::monitor::modeltest
