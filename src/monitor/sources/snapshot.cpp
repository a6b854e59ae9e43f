/*
 * Builds the single-line JSON objects of the scripting snapshot: one per job, with status,
 * progress, health ages and metric values, and one per home that could not be read. Fields go
 * through an ObjectWriter; optional facts that are absent are left out rather than written as
 * empty. finite turns any NaN or infinite value that passes through it into null.
 */
#include "monitor/sources/snapshot.h"

#include <cmath>

#include "monitor/sources/wire_json.h"

namespace orvik::monitor {

namespace {

// A script's JSON reader takes no NaN: a value that is not finite is null.
void finite(wire::ObjectWriter& w, std::string_view key, double v) {
  if (std::isfinite(v)) {
    w.number(key, v);
  } else {
    w.raw(key) += "null";
  }
}

double secondsOf(std::chrono::system_clock::time_point t) {
  // Gives seconds since the epoch as a double that keeps its fraction, so differences between two
  // times are in fractional seconds.
  return std::chrono::duration<double>(t.time_since_epoch()).count();
}

}  // namespace

std::string SnapshotJobLine(const JobSummary& job, std::string_view home, std::string_view id,
                            std::chrono::system_clock::time_point now) {
  std::string out;
  wire::ObjectWriter w(out);
  w.text("home", home).text("id", id).text("name", DisplayName(job)).text("status", job.Status);
  if (job.ExitCode) w.integer("exit_code", *job.ExitCode);
  w.textIf("updated_at", job.UpdatedAt);
  w.integer("events", job.EventCount);
  const JobLive* live = job.Live.get();
  if (live && live->Percent) {
    finite(w, "progress", live->Percent->Value);
  } else if (live && live->Current && live->Total && *live->Total > 0) {
    // Without a percentage, progress is Current over Total times 100, and only when Total is
    // positive: 30 of 120 gives 25.
    finite(w, "progress", *live->Current / *live->Total * 100);
  }
  if (live && live->Step) finite(w, "step", *live->Step);
  if (live && live->Rate) finite(w, "rate_per_s", *live->Rate);
  // This is positive while DoneAt lies ahead of now and negative once it has passed.
  if (live && live->DoneAt) w.number("eta_s", secondsOf(*live->DoneAt) - secondsOf(now));
  if (live && live->MetricAt) w.number("metric_age_s", secondsOf(now) - secondsOf(*live->MetricAt));
  if (!job.RecentEventTimes.empty()) {
    // The age is measured from the front entry of RecentEventTimes.
    w.number("event_age_s", secondsOf(now) - secondsOf(job.RecentEventTimes.front()));
  }
  if (job.LogWrittenAt) w.number("log_age_s", secondsOf(now) - secondsOf(*job.LogWrittenAt));
  if (live && !live->Metrics.empty()) {
    // The metrics object is written into the raw slot for the key and closed before the outer
    // object is closed.
    std::string& m = w.raw("metrics");
    wire::ObjectWriter values(m);
    for (const auto& [name, value] : live->Metrics) finite(values, name, value.Value);
    values.close();
  }
  w.close();
  return out;
}

std::string SnapshotProblemLine(const HomeStatus& home) {
  std::string out;
  wire::ObjectWriter w(out);
  w.text("home", home.Name).text("problem", home.Problem);
  w.close();
  return out;
}

}  // namespace orvik::monitor
