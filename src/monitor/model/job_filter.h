#pragma once
// The job list as the filter leaves it: which jobs are shown, how the
// selection moves among them, and which job a click on the jobs panel hits.
// While the filter is inactive every function here acts on the full list,
// in its own order.
//
// The selection follows the job, not its position: after a new job list or
// an edit of the query the chosen job stays selected wherever it moved, as
// long as it is listed (and shown).

#include <optional>
#include <string>

#include "monitor/model/layout.h"
#include "monitor/model/model.h"

namespace orvik::monitor {

// Opens the filter input; with no jobs there is nothing to filter.
void openFilter(Model& m);

// The id of the job the user chose: the selected job, or the job the filter
// hides while a stand-in is selected for it. Read it before the job list or
// the query changes and hand it to refilter or refilterAfterJobs.
std::string chosenJob(const Model& m);

// Recomputes the shown jobs after the query changed. The chosen job is
// selected wherever it is when it is shown (also when the filter went
// inactive); otherwise the first shown job stands in for it.
void refilter(Model& m, const std::string& chosen);

// The position of the selected job among the shown jobs, or -1.
int shownPosition(const Model& m);

// Recomputes the shown jobs after a new job list. The chosen job stays
// selected when it is shown; otherwise the selection keeps its position
// among the shown jobs (oldPosition, from shownPosition before the list
// changed), cut to the last shown job. With no jobs left the filter closes
// and clears, since the panel that shows it is gone.
void refilterAfterJobs(Model& m, const std::string& chosen, int oldPosition);

// Whether the job at index i of jobs is in the list the user sees.
bool jobShown(const Model& m, int i);

// Whether the charts draw the job at index i of jobs: every job while the
// filter is inactive, else the shown jobs and the pinned ones.
bool jobCharted(const Model& m, int i);

// Whether the filter hides the job with this id from the jobs panel.
bool hiddenByFilter(const Model& m, const std::string& jobID);

// Selects the job at index i of jobs as the user's own choice, and bumps
// the generation.
void chooseJob(Model& m, int i);

// Moves the selection delta places among the shown jobs and bumps the
// generation when it moved.
void stepShownSelection(Model& m, int delta);

// The first of the listed jobs (the shown ones while the filter is active)
// that the jobs panel `panel` draws: scrolled from Model::scroll.jobs by the
// least amount that shows the selected job's block whole.
int jobsTop(const Model& m, const rect& panel);

// The index into jobs of the job whose block the row y of the jobs panel
// `panel` shows, if any, with the panel scrolled as jobsTop says. While the filter is active its
// input takes the panel's last inner row, and that row and the border below hit no job.
std::optional<int> jobAtRow(const Model& m, const rect& panel, int y);

}  // namespace orvik::monitor
