#pragma once
// What the job list filter keeps in the model.

#include <string>
#include <vector>

namespace orvik::monitor {

struct JobFilter {
  // The one-line input at the bottom of the jobs panel takes the keys.
  bool open = false;
  // The typed text: printable UTF-8 only, never a control character.
  std::string query;
  // Indexes into Model::jobs of the jobs that match, ascending; kept in step
  // with the job list and the query while the filter is active.
  std::vector<int> shown;
  // The job the user chose while the filter hides it, and the shown job that
  // stands in for it: as long as the selection stays on the stand-in, a query
  // or a job list that shows the chosen job again returns the selection to
  // it. Both empty while the selection is the user's own choice.
  std::string held;
  std::string standIn;

  // While inactive the jobs panel, the keys and the mouse see the full list.
  bool active() const { return open || !query.empty(); }
};

}  // namespace orvik::monitor
