#include "monitor/model/model.h"

namespace orvik::monitor {

Model New(const Config& cfg, std::shared_ptr<DataAccess> data) {
  Model m;
  m.cfg = cfg;
  m.data = std::move(data);
  return m;
}

std::string Model::selectedJobID() const {
  if (selected < 0 || selected >= static_cast<int>(jobs.size())) return "";
  return jobs[static_cast<size_t>(selected)].JobID;
}

std::optional<JobSummary> Model::selectedJob() const {
  if (selected < 0 || selected >= static_cast<int>(jobs.size())) return std::nullopt;
  return jobs[static_cast<size_t>(selected)];
}

}  // namespace orvik::monitor
