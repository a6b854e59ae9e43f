#pragma once
// The jobs panel while the job list filter is active: the blocks of the
// matching jobs only, a one-line message when none match, and the filter's
// input line on the panel's last inner row.

#include <string>

#include "monitor/model/layout.h"
#include "monitor/model/model.h"

namespace orvik::monitor {

// What the panel says when the filter matches no job.
inline constexpr const char* noMatchText = "no jobs match the filter";

// The framed panel, of the rectangle's size, titled "Jobs (shown/total)".
std::string renderFilteredJobs(const Model& m, const rect& r);

// The input line: "/" and the typed text, with a cursor while the input is
// open, cut from the left so that its end stays in view; innerW wide.
std::string filterInputLine(const Model& m, int innerW);

}  // namespace orvik::monitor
