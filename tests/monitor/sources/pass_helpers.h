#pragma once
// What the source tests share: the deadline of a read meant to finish, the
// ids in a refresh result, and the event mirror a fallback pass reads.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "fixtures/state_home.h"
#include "monitor/sources/querier.h"

namespace orvik::monitor::testing_ids {

// The deadline of a read that is meant to finish: far enough that no load on
// the machine reaches it, so a pass that fails or comes back stale did so
// for its own reason. A read that never ends is caught by the test's own
// time-out, not by a clock here.
inline Deadline ample() {
  return std::chrono::steady_clock::now() + std::chrono::hours(1);
}

inline std::vector<std::string> ids(const std::vector<JobSummary>& jobs) {
  std::vector<std::string> out;
  for (const JobSummary& j : jobs) out.push_back(j.JobID);
  return out;
}

// The event ids of one job's new events, empty when the pass has none.
inline std::vector<std::string> eventIDs(const RefreshResult& res, const std::string& job) {
  std::vector<std::string> out;
  auto it = res.Events.find(job);
  if (it == res.Events.end()) return out;
  for (const Event& e : it->second) out.push_back(e.EventID);
  return out;
}

// The mirror of job with events 1..count whose ids read "m<seq>", so that a
// test can tell events read from the mirror from those of the database.
inline ::testing::AssertionResult writeFallbackMirror(orvik::testing::StateHome& home,
                                                      const std::string& job, int count) {
  std::vector<std::string> mirror;
  for (int seq = 1; seq <= count; ++seq) {
    orvik::testing::EventRow ev = orvik::testing::MakeEvent(job, seq, "metric", "{\"loss\":0.5}");
    ev.event_id = "m" + std::to_string(seq);
    mirror.push_back(orvik::testing::JsonlLine(ev));
  }
  if (auto s = home.WriteMirror(job, mirror); !s.ok())
    return ::testing::AssertionFailure() << s.error().message();
  return ::testing::AssertionSuccess();
}

}  // namespace orvik::monitor::testing_ids
