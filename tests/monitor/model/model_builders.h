#pragma once
// Small builders for models, jobs, events and points, shared by the model's
// message-loop tests.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "monitor/model/messages.h"
#include "monitor/model/model.h"

namespace orvik::monitor::modeltest {

// A fixed "now", so stamps written by the model compare exactly.
inline const std::chrono::system_clock::time_point fixedNow =
    std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));

inline JobSummary job(std::string id, std::string status = "completed") {
  JobSummary j;
  j.JobID = std::move(id);
  j.Status = std::move(status);
  return j;
}

inline std::vector<JobSummary> jobsNamed(const std::vector<std::string>& ids) {
  std::vector<JobSummary> out;
  for (const auto& id : ids) out.push_back(job(id));
  return out;
}

// A model without a Querier over the given jobs, with a pinned clock. Its
// jobByID is consistent with the list.
inline Model modelWith(std::vector<JobSummary> jobs = {}) {
  Model m = New(Config{}, nullptr);
  m.now = [] { return fixedNow; };
  m.jobs = std::move(jobs);
  for (std::size_t i = 0; i < m.jobs.size(); ++i) m.jobByID[m.jobs[i].JobID] = static_cast<int>(i);
  return m;
}

// The plotting area of a chart whose y labels are 5 columns wide: the
// border, the labels and the axis line before it, the border after it. The
// view's geometry for every label width is tested with the view.
inline std::optional<plotSpan> fiveWideLabels(const Model&, const chartRect& cr) {
  if (cr.w - 8 <= 0) return std::nullopt;
  return plotSpan{cr.x + 7, cr.w - 8};
}

// The sequence numbers of the events, in order.
inline std::vector<std::int64_t> seqs(const std::vector<Event>& evs) {
  std::vector<std::int64_t> out;
  for (const auto& e : evs) out.push_back(e.Seq);
  return out;
}

// count events of the job with seq from..from+count-1.
inline std::vector<Event> eventRun(const std::string& jobID, std::int64_t from,
                                   std::int64_t count) {
  std::vector<Event> out;
  for (std::int64_t s = from; s < from + count; ++s) {
    Event e;
    e.JobID = jobID;
    e.EventID = jobID + "-" + std::to_string(s);
    e.Seq = s;
    e.Type = "metric";
    out.push_back(std::move(e));
  }
  return out;
}

// count points with seq and x from..from+count-1.
inline std::vector<Point> pointRun(std::int64_t from, std::int64_t count) {
  std::vector<Point> out;
  out.reserve(static_cast<std::size_t>(count));
  for (std::int64_t s = from; s < from + count; ++s)
    out.push_back(MakePoint("e", s, static_cast<double>(s), 1.0));
  return out;
}

// The message a command delivers when run on the calling thread.
inline std::optional<Msg> runCmd(const Cmd& c) {
  return c.RunNow();
}

// The child of a batch (or the command itself) of the given kind.
inline std::optional<Cmd> childOfKind(const Cmd& c, Cmd::Kind kind) {
  if (c.kind() == kind) return c;
  for (const auto& child : c.children()) {
    if (child.kind() == kind) return child;
  }
  return std::nullopt;
}

// The message as a T, or nullptr. Keep the message alive while using it.
template <class T>
const T* as(const std::optional<Msg>& m) {
  return m ? std::get_if<T>(&*m) : nullptr;
}
template <class T>
const T* as(std::optional<Msg>&& m) = delete;

}  // namespace orvik::monitor::modeltest
