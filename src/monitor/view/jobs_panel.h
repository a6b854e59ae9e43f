#pragma once
// The jobs panel: a framed list in which every job takes a block of three
// rows (marks, icon, name and status; progress; facts). The list does not
// scroll: blocks run from the first job and those that do not fit are left
// out, which is also how a mouse click maps back to a job.

#include <string>
#include <vector>

#include "monitor/model/layout.h"
#include "monitor/model/model.h"

namespace orvik::monitor {

// The framed panel, of the rectangle's size.
std::string renderJobs(const Model& m, const rect& r);

// The three rows of the job at index i, each innerW columns wide before
// styling (row 1 can be wider only when innerW <= 1). The selected block is
// dark on amber; otherwise row 1 takes the status colour and rows 2 and 3
// are faint.
std::vector<std::string> jobBlock(const Model& m, int i, int innerW);

}  // namespace orvik::monitor
