/*
 * Reads several state homes as one data source. Refresh splits each request by home with parts,
 * asks the remote homes at once on async tasks while the local ones are read in turn on the
 * calling thread, then folds every answer into one result with merge, in home order. With more
 * than one home, job ids and every id-keyed map are prefixed with the home's name, and log paths
 * carry a "//name/" mark so ReadLogs and FollowLogs can route back to that home. kept_, touched
 * only under mu_, holds each home's last good job list.
 */
#include "monitor/sources/fleet.h"

#include <algorithm>
#include <future>
#include <utility>

namespace orvik::monitor {

namespace {

// Log paths of a fleet's jobs start with this, then the home's name and a
// slash: a path no job records (a job records its paths absolute or
// relative to its home), and one the model leaves as it is.
constexpr std::string_view logMark = "//";

// An empty path stays empty, so a job with no log gets no mark; home "lab" and path "out.log" give
// "//lab/out.log".
std::string markLog(const std::string& home, const std::string& path) {
  if (path.empty()) return "";
  return std::string(logMark) + home + "/" + path;
}

}  // namespace

// This relies on homes_ being declared before keyed_ and kept_, since homes_ has already been
// moved into when they are set; kept_ gets one empty slot per home.
Fleet::Fleet(std::vector<FleetHome> homes)
    : homes_(std::move(homes)), keyed_(homes_.size() > 1), kept_(homes_.size()) {}

// Keyed, home "lab" and id "42" give "lab/42"; a single home keeps its ids as they are.
std::string Fleet::key(std::size_t home, std::string_view id) const {
  if (!keyed_) return std::string(id);
  return homes_[home].Name + "/" + std::string(id);
}

// Only the first slash splits, so the id part may hold slashes of its own; a name that matches no
// home gives nullopt and the callers drop that key.
std::optional<std::pair<std::size_t, std::string_view>> Fleet::split(std::string_view key) const {
  if (!keyed_) {
    if (homes_.empty()) return std::nullopt;
    return std::pair{std::size_t{0}, key};
  }
  const auto slash = key.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view name = key.substr(0, slash);
  for (std::size_t i = 0; i < homes_.size(); ++i) {
    if (homes_[i].Name == name) return std::pair{i, key.substr(slash + 1)};
  }
  return std::nullopt;
}

std::vector<RefreshRequest> Fleet::parts(const RefreshRequest& req) const {
  // One sweep over the request: a fleet of many homes splits each key once.
  std::vector<RefreshRequest> out(homes_.size());
  for (const std::string& t : req.Targets) {
    const auto s = split(t);
    if (!s) continue;
    RefreshRequest& part = out[s->first];
    // LastSeq is looked up under the fleet key but stored under the home's own id, and only for
    // keys listed as targets.
    if (const auto it = req.LastSeq.find(t); it != req.LastSeq.end()) {
      part.LastSeq.emplace(std::string(s->second), it->second);
    }
    part.Targets.emplace_back(s->second);
  }
  for (const JobSummary& j : req.KnownJobs) {
    const auto s = split(j.JobID);
    if (!s) continue;
    JobSummary& known = out[s->first].KnownJobs.emplace_back(j);
    known.JobID = std::string(s->second);
  }
  return out;
}

void Fleet::merge(std::size_t home, RefreshResult&& from, RefreshResult& into) {
  const FleetHome& h = homes_[home];
  // When the home's list failed, its stored jobs are left as they were and still reported below,
  // so the result's JobsOK holds if any home has ever listed.
  if (from.JobsOK) {
    for (JobSummary& j : from.Jobs) {
      j.JobID = key(home, j.JobID);
      if (keyed_) j.Home = h.Name;
      // Local paths are resolved against the home's settings before they are marked; remote ones
      // arrive resolved.
      if (h.Local) {
        j.StdoutPath = resolvePath(*h.Local, j.StdoutPath);
        j.StderrPath = resolvePath(*h.Local, j.StderrPath);
      }
      j.StdoutPath = markLog(h.Name, j.StdoutPath);
      j.StderrPath = markLog(h.Name, j.StderrPath);
    }
    std::lock_guard<std::mutex> lock(mu_);
    kept_[home] = std::move(from.Jobs);
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (kept_[home]) {
      into.JobsOK = true;
      into.Jobs.insert(into.Jobs.end(), kept_[home]->begin(), kept_[home]->end());
    }
  }
  for (auto& [id, events] : from.Events) {
    for (Event& ev : events) ev.JobID = key(home, ev.JobID);
    into.Events.emplace(key(home, id), std::move(events));
  }
  for (auto& [k, points] : from.Points) {
    into.Points.emplace(SeriesKey{key(home, k.JobID), k.Metric}, std::move(points));
  }
  for (const auto& [id, seq] : from.LastSeq) into.LastSeq.emplace(key(home, id), seq);
  into.Warnings += from.Warnings;
  into.WarningsNamed += from.WarningsNamed;
  for (Warning& w : from.WarningList) {
    if (!w.JobID.empty()) w.JobID = key(home, w.JobID);
    addDistinct(into.WarningList, std::move(w));
  }
  into.Malformed += from.Malformed;
  // One home whose remote count is unknown (negative) makes the whole total unknown (-1).
  if (from.RemoteLeftOut < 0 || into.RemoteLeftOut < 0) {
    into.RemoteLeftOut = -1;
  } else {
    into.RemoteLeftOut += from.RemoteLeftOut;
  }
  into.More = into.More || from.More;

  // A home's own Problem wins, then staleness, then its fallback mode; an empty problem means the
  // home is live.
  std::string problem = h.Problem ? h.Problem() : "";
  if (problem.empty() && from.Stale) problem = h.Name + ": stale";
  if (problem.empty() && from.Fallback) problem = h.Name + ": " + from.Mode;
  into.Homes.push_back(HomeStatus{h.Name, std::move(problem)});
}

RefreshResult Fleet::Refresh(Deadline deadline, const RefreshRequest& req) {
  std::vector<RefreshRequest> subs = parts(req);
  std::vector<RefreshResult> answers(homes_.size());
  // A remote home waits on its link; they all wait at once, while the local
  // homes are read one after the other.
  std::vector<std::future<RefreshResult>> waits(homes_.size());
  for (std::size_t i = 0; i < homes_.size(); ++i) {
    if (homes_[i].Local) continue;
    // Each remote task takes its request by move; local homes read theirs from subs in place.
    waits[i] = std::async(std::launch::async, [this, i, deadline, sub = std::move(subs[i])] {
      return homes_[i].Data->Refresh(deadline, sub);
    });
  }
  for (std::size_t i = 0; i < homes_.size(); ++i) {
    if (homes_[i].Local) answers[i] = homes_[i].Data->Refresh(deadline, subs[i]);
  }
  for (std::size_t i = 0; i < homes_.size(); ++i) {
    // Only remote homes have a valid future; get waits for that home's answer.
    if (waits[i].valid()) answers[i] = waits[i].get();
  }

  RefreshResult res;
  res.JobsOK = false;
  // Seeded true only when there is an answer, so a fleet of no homes is neither stale nor in
  // fallback.
  bool allStale = !answers.empty();
  bool allFallback = !answers.empty();
  bool allEmpty = true;
  std::string mode;
  bool sameMode = true;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    allStale = allStale && answers[i].Stale;
    allFallback = allFallback && answers[i].Fallback;
    allEmpty = allEmpty && answers[i].Empty;
    if (i == 0) mode = answers[i].Mode;
    sameMode = sameMode && answers[i].Mode == mode;
    // Each WarningsRead flag ends as the AND over every home; the first answer seeds it.
    res.WarningsRead.jobList =
        (i == 0 || res.WarningsRead.jobList) && answers[i].WarningsRead.jobList;
    res.WarningsRead.remote = (i == 0 || res.WarningsRead.remote) && answers[i].WarningsRead.remote;
    res.WarningsRead.database =
        (i == 0 || res.WarningsRead.database) && answers[i].WarningsRead.database;
    merge(i, std::move(answers[i]), res);
  }
  res.Stale = allStale;
  res.Fallback = allFallback;
  res.Mode = sameMode ? mode : "mixed";
  // Kept jobs of a home that failed this pass keep the result from counting as empty.
  res.Empty = allEmpty && res.Jobs.empty();
  return res;
}

// "//lab/x/out.log" gives the index of "lab" and "x/out.log"; no mark, no slash after the name, or
// an unknown name gives nullopt.
std::optional<std::pair<std::size_t, std::string>> Fleet::logPath(std::string_view marked) const {
  if (!marked.starts_with(logMark)) return std::nullopt;
  marked.remove_prefix(logMark.size());
  const auto slash = marked.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  for (std::size_t i = 0; i < homes_.size(); ++i) {
    if (homes_[i].Name == marked.substr(0, slash)) {
      return std::pair{i, std::string(marked.substr(slash + 1))};
    }
  }
  return std::nullopt;
}

JobLogs Fleet::ReadLogs(const std::string& stdoutPath, const std::string& stderrPath,
                        std::int64_t byteLimit, std::int64_t lineLimit) {
  const auto out = logPath(stdoutPath);
  const auto err = logPath(stderrPath);
  // The home comes from the stdout path if it is marked, otherwise from the stderr path.
  const auto home = out ? out : err;
  // With neither path marked, the first home is asked with both paths empty.
  if (!home) return homes_.front().Data->ReadLogs("", "", byteLimit, lineLimit);
  return homes_[home->first].Data->ReadLogs(out ? out->second : "", err ? err->second : "",
                                            byteLimit, lineLimit);
}

FollowedLogs Fleet::FollowLogs(const std::string& stdoutPath, const std::string& stderrPath,
                               const LogCursor& out, const LogCursor& err, std::int64_t byteLimit,
                               std::int64_t lineLimit) {
  const auto o = logPath(stdoutPath);
  const auto e = logPath(stderrPath);
  const auto home = o ? o : e;
  // As in ReadLogs; the cursors are handed to the chosen home unchanged.
  if (!home) return homes_.front().Data->FollowLogs("", "", out, err, byteLimit, lineLimit);
  return homes_[home->first].Data->FollowLogs(o ? o->second : "", e ? e->second : "", out, err,
                                              byteLimit, lineLimit);
}

}  // namespace orvik::monitor
