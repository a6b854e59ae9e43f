/*
 * Builds the initial model and defines the selected job, which is none when the index is out of
 * range or an active filter shows no job at all.
 */
#include "monitor/model/model.h"

namespace orvik::monitor {

Model New(const Config& cfg, std::shared_ptr<DataAccess> data) {
  Model m;
  m.cfg = cfg;
  m.data = std::move(data);
  return m;
}

namespace {

// A filter that matches nothing leaves no job to select.
bool selects(const Model& m) {
  if (m.selected < 0 || m.selected >= static_cast<int>(m.jobs.size())) return false;
  return !(m.filter.active() && m.filter.shown.empty());
}

}  // namespace

std::string Model::selectedJobID() const {
  // The empty string stands for "no job selected".
  if (!selects(*this)) return "";
  return jobs[static_cast<size_t>(selected)].JobID;
}

std::optional<JobSummary> Model::selectedJob() const {
  if (!selects(*this)) return std::nullopt;
  return jobs[static_cast<size_t>(selected)];
}

}  // namespace orvik::monitor
