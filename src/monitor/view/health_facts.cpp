/*
 * Turns a job's live record into up to three optional text facts (rate, time left, metric age) and
 * joins the known ones into a long or a short line. healthFacts measures both times against the
 * clock the caller passes in; healthLine and healthShort only read what it found, in the same
 * rate, eta, age order.
 */
#include "monitor/view/health_facts.h"

#include <vector>

#include "monitor/view/compact_fmt.h"
#include "monitor/view/stall_marks.h"

namespace orvik::monitor {

namespace {

// The separator goes between parts only, so an empty vector gives "".
std::string joined(const std::vector<std::string>& parts, const char* sep) {
  std::string out;
  for (const std::string& p : parts) {
    if (!out.empty()) out += sep;
    out += p;
  }
  return out;
}

}  // namespace

HealthFacts healthFacts(const JobSummary& job, std::chrono::system_clock::time_point now) {
  HealthFacts f;
  // Without a live record all three facts stay unset and any() is false.
  if (!job.Live) return f;
  const JobLive& live = *job.Live;
  if (live.Rate) f.rate = compactFmt(*live.Rate) + "/s";
  // A time already passed reads as 0: the pace slowed since it was taken.
  if (live.DoneAt) f.eta = stalledAge(*live.DoneAt - now);
  // The age runs the other way from the eta: now minus when the newest metric was taken.
  if (live.MetricAt) f.age = stalledAge(now - *live.MetricAt);
  return f;
}

std::string healthLine(const HealthFacts& f) {
  std::vector<std::string> parts;
  if (f.rate) parts.push_back("rate " + *f.rate);
  if (f.eta) parts.push_back("eta " + *f.eta);
  if (f.age) parts.push_back("metric " + *f.age + " ago");
  return joined(parts, " · ");
}

std::string healthShort(const HealthFacts& f) {
  std::vector<std::string> parts;
  if (f.rate) parts.push_back(*f.rate);
  if (f.eta) parts.push_back("eta " + *f.eta);
  if (f.age) parts.push_back("age " + *f.age);
  return joined(parts, " ");
}

}  // namespace orvik::monitor
