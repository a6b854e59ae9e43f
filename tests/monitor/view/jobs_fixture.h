#pragma once
// Jobs and a model that lists them, for the panel tests: the model selects
// the given row, in the default configuration, and holds no series yet.

#include <string>
#include <utility>
#include <vector>

#include "config/config.h"
#include "monitor/model/model.h"

namespace orvik::monitor::jobstest {

inline JobSummary job(std::string id, std::string name = "", std::string status = "running") {
  JobSummary j;
  j.JobID = std::move(id);
  j.Name = std::move(name);
  j.Status = std::move(status);
  return j;
}

inline Model withJobs(std::vector<JobSummary> jobs, int selected = 0) {
  Model m = New(Config{}, nullptr);
  m.jobs = std::move(jobs);
  for (std::size_t i = 0; i < m.jobs.size(); ++i) m.jobByID[m.jobs[i].JobID] = static_cast<int>(i);
  m.selected = selected;
  return m;
}

}  // namespace orvik::monitor::jobstest
