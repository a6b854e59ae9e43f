#pragma once
// Whether a job matches the filter text typed over the job list. Pure: the
// same job and text always give the same answer.

#include <string>
#include <string_view>
#include <vector>

#include "monitor/records/records.h"

namespace orvik::monitor {

// One word of the filter text: a field it is restricted to and the
// case-folded text it must contain.
struct MatchTerm {
  enum class Field { any, status, tag, home };
  Field field = Field::any;
  std::string text;
};

// Splits the filter text at spaces into terms. "status:x" and "tag:x"
// restrict a term to the status or the tags (the prefix in any case),
// "home:x" to the jobs of the home named x, the whole name; any
// other word, one with another prefix included, is searched in every field.
// Empty words vanish, and so does a prefix with nothing after it.
std::vector<MatchTerm> parseFilter(std::string_view query);

// True when every term is found, ignoring case, as a part of its field:
// the display name, the job id, the status or one of the tags. No terms
// match every job.
bool jobMatches(const JobSummary& job, const std::vector<MatchTerm>& terms);

// The text folded for comparison without regard to case; invalid UTF-8
// bytes are kept as they are.
std::string foldCase(std::string_view s);

}  // namespace orvik::monitor
