#pragma once
// The columns of a job: one table, which the statements (queries.h) and the
// reader (job_list.cpp) are built from, so that a column's position follows
// from its row here and from nothing else. A test checks it against the
// fixtures' schema and the README's table of `jobs`.

#include <iterator>
#include <string_view>

namespace orvik::monitor {

enum class JobColumnKind {
  Text,      // selected up to the text cap; an oversized value shows its start
  Document,  // a JSON document, selected up to the document cap; never shown cut
  Integer,   // selected as it is stored
};

struct JobColumn {
  const char* name;
  JobColumnKind kind;
  // Read whole by the probe of a row: a small value that changes when the
  // service rewrites the job. Every integer column is read whole as well.
  bool rewriteKey = false;
};

inline constexpr JobColumn jobColumns[] = {
    {"job_id", JobColumnKind::Text},
    {"name", JobColumnKind::Text},
    {"command", JobColumnKind::Text},
    {"status", JobColumnKind::Text, true},
    {"pid", JobColumnKind::Integer},
    {"worker_pid", JobColumnKind::Integer},
    {"stop_requested_at", JobColumnKind::Text},
    {"created_at", JobColumnKind::Text, true},
    {"updated_at", JobColumnKind::Text, true},
    {"exit_code", JobColumnKind::Integer},
    {"started_at", JobColumnKind::Text},
    {"ended_at", JobColumnKind::Text},
    {"tags_json", JobColumnKind::Document},
    {"notes", JobColumnKind::Text},
    {"run_json", JobColumnKind::Document},
    {"stdout_path", JobColumnKind::Text},
    {"stderr_path", JobColumnKind::Text},
    {"events_path", JobColumnKind::Text},
};
inline constexpr int jobColumnCount = static_cast<int>(std::size(jobColumns));

// The position of a column in every statement; a name that is not in the
// table does not compile.
consteval int jobColumnAt(std::string_view name) {
  for (int i = 0; i < jobColumnCount; ++i) {
    if (name == jobColumns[i].name) return i;
  }
  throw "not a column of jobs";
}

}  // namespace orvik::monitor
