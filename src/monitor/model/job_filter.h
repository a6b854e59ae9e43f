#pragma once
// The job list as the filter leaves it: which jobs are shown, how the
// selection moves among them, and which job a click on the jobs panel hits.
// While the filter is inactive every function here acts on the full list,
// in its own order.

#include <optional>

#include "monitor/model/layout.h"
#include "monitor/model/model.h"

namespace orvik::monitor {

// Opens the filter input; with no jobs there is nothing to filter.
void openFilter(Model& m);

// Recomputes the shown jobs after the query changed. The selected job stays
// selected while it is shown; otherwise the first shown job is selected.
void refilter(Model& m);

// The position of the selected job among the shown jobs, or -1.
int shownPosition(const Model& m);

// Recomputes the shown jobs after a new job list. As for the full list, the
// selection keeps its position (oldPosition, from shownPosition before the
// list changed), cut to the last shown job. With no jobs left the filter
// closes and clears, since the panel that shows it is gone.
void refilterAfterJobs(Model& m, int oldPosition);

// Whether the job at index i of jobs is in the list the user sees.
bool jobShown(const Model& m, int i);

// Moves the selection delta places among the shown jobs and bumps the
// generation when it moved.
void stepShownSelection(Model& m, int delta);

// The index into jobs of the job whose block the row y of the jobs panel
// `panel` shows, if any. While the filter is active its input takes the
// panel's last inner row, and that row and the border below hit no job.
std::optional<int> jobAtRow(const Model& m, const rect& panel, int y);

}  // namespace orvik::monitor
