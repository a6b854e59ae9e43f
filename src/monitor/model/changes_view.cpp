#include "monitor/model/changes_view.h"

#include <chrono>
#include <variant>

#include "monitor/model/filter_input.h"
#include "tui/input.h"

namespace orvik::monitor {

namespace {

// A job of a pass as the model would keep it: a finished job's live record
// is the one the model kept when it stopped (update.cpp, keepFinalLive).
bool sameJob(const JobSummary& passed, const JobSummary& kept) {
  if (passed == kept) return true;
  if (passed.Live || passed.Shadow || passed.Status == "running" || !kept.Live) return false;
  JobSummary withKept = passed;
  withKept.Live = kept.Live;
  return withKept == kept;
}

// A pass that brings nothing the frame draws from: the same jobs, no events
// or points, no warning coming or going, the same mode, not stale, nothing
// still loading.
bool bringsNothingNew(const Model& m, const refreshMsg& msg) {
  const RefreshResult& res = msg.Result;
  if (msg.Gen != m.gen || m.loading || !res.JobsOK || res.Stale || m.staleSince) return false;
  if (res.Fallback || res.Empty || m.empty || res.More) return false;
  if (!res.Events.empty() || !res.Points.empty()) return false;
  if (res.Warnings != 0 || !res.WarningList.empty() || !m.warnLog.standing.empty()) return false;
  if (res.Mode != m.mode || res.Malformed > m.malformed || res.RemoteLeftOut != m.remoteLeftOut) {
    return false;
  }
  if (res.Jobs.size() != m.jobs.size()) return false;
  for (std::size_t i = 0; i < res.Jobs.size(); ++i) {
    if (!sameJob(res.Jobs[i], m.jobs[i])) return false;
  }
  return true;
}

// Whether the wall clock entered a new second since the last pass: the
// ages the frame shows (of jobs, of the newest metric, of a stall) count in
// seconds at the finest, so a frame on the first pass of each second keeps
// them as exact as one on every pass.
bool newSecond(const Model& m) {
  using std::chrono::floor;
  using std::chrono::seconds;
  return floor<seconds>(m.now()) != floor<seconds>(m.lastRefresh);
}

}  // namespace

bool changesView(const Model& m, const Msg& msg) {
  if (std::holds_alternative<tickMsg>(msg)) return false;
  if (const auto* pass = std::get_if<refreshMsg>(&msg)) {
    return !bringsNothingNew(m, *pass) || newSecond(m);
  }
  if (!m.filter.open || m.filter.query.size() < filterQueryLimit) return true;
  if (std::holds_alternative<tui::TypedTextMsg>(msg) || std::holds_alternative<tui::PasteMsg>(msg))
    return false;
  const auto* key = std::get_if<tui::KeyMsg>(&msg);
  return key == nullptr || tui::TypedCharacter(*key).empty();
}

}  // namespace orvik::monitor
