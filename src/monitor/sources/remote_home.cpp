#include "monitor/sources/remote_home.h"

#include <sys/wait.h>

#include <algorithm>
#include <utility>

#include "base/text_cap.h"
#include "base/utf8.h"
#include "monitor/series/series_store.h"

namespace orvik::monitor {

namespace {

// The last non-empty line of what the child wrote to standard error, safe to
// show: it comes from another machine.
std::string lastLine(const std::string& err) {
  std::string_view s = err;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
  const auto nl = s.find_last_of('\n');
  if (nl != std::string_view::npos) s.remove_prefix(nl + 1);
  return CapText(SafeText(s), 160);
}

bool mentions(const std::string& text, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view w) { return text.find(w) != std::string::npos; });
}

// Why a link ended, as the user can act on it.
std::string endReason(const std::string& host, int status, const std::string& err) {
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (code == 127 || mentions(err, {"command not found", "orvik: not found"})) {
    return host + ": orvik not found; install orvik " + std::string(Version) + " there";
  }
  if (mentions(err, {"Permission denied", "Too many authentication failures",
                     "Host key verification failed"})) {
    return host + ": authentication refused (" + lastLine(err) + ")";
  }
  if (mentions(err, {"Connection refused", "timed out", "Could not resolve", "No route",
                     "Network is unreachable", "Connection closed", "Connection reset"})) {
    return host + ": unreachable (" + lastLine(err) + ")";
  }
  if (mentions(err, {"unknown subcommand"})) {
    return host + ": orvik there has no serving mode; install orvik " + std::string(Version) +
           " there";
  }
  const std::string last = lastLine(err);
  return host + ": link lost" + (last.empty() ? "" : " (" + last + ")");
}

}  // namespace

RemoteHome::RemoteHome(RemoteHomeOptions opts)
    : opts_(std::move(opts)), backoff_(opts_.MinBackoff) {}

RemoteHome::~RemoteHome() {
  Close();
}

void RemoteHome::Close() {
  std::unique_ptr<ChildLink> link;
  {
    std::lock_guard<std::mutex> lock(mu_);
    closed_ = true;
    ++gen_;
    link = std::move(link_);
  }
  cv_.notify_all();
  if (link) link->Stop();
  reap();
}

void RemoteHome::reap() {
  std::vector<std::unique_ptr<ChildLink>> ended;
  {
    std::lock_guard<std::mutex> lock(mu_);
    ended.swap(ended_);
  }
  for (auto& l : ended) l->Stop();
}

std::string RemoteHome::Problem() const {
  std::lock_guard<std::mutex> lock(mu_);
  if (!problem_.empty()) return problem_;
  if (late_) return opts_.Host + ": slow, no answer in time";
  return "";
}

bool RemoteHome::connect(std::unique_lock<std::mutex>& lock) {
  if (link_) return true;
  if (closed_ || opts_.Now() < retryAt_) return false;
  const std::uint64_t gen = ++gen_;
  greeted_ = false;
  // A home that failed keeps its reason until the link is back.
  if (problem_.empty()) problem_ = opts_.Host + ": connecting";
  // The pause before the next try, whatever this one comes to; a greeting
  // sets it back to the shortest.
  retryAt_ = opts_.Now() + backoff_;
  backoff_ = std::min(backoff_ * 2, opts_.MaxBackoff);
  lock.unlock();
  auto started = ChildLink::Start(
      opts_.Argv,
      ChildLink::Handlers{[this, gen](std::string_view line) { onLine(gen, line); },
                          [this, gen](int status, std::string err) { onEnd(gen, status, err); }},
      wire::maxLineBytes);
  lock.lock();
  if (!started) {
    problem_ = opts_.Host + ": " + started.error().message();
    return false;
  }
  if (gen != gen_) {
    // Closed, or ended already while we were starting it.
    ended_.push_back(std::move(*started));
    return false;
  }
  link_ = std::move(*started);
  // A child that cannot take the greeting is ending; its end says why, once
  // the lines it wrote before it (a greeting of another protocol, say) are
  // read. The request that follows fails the same way and is waited for.
  link_->Send(wire::encodeHello(wire::Hello{wire::protocolVersion, Version}));
  return true;
}

void RemoteHome::fail(std::uint64_t gen, std::string reason) {
  if (gen != gen_) return;
  ++gen_;
  problem_ = std::move(reason);
  if (link_) {
    link_->Kill();
    ended_.push_back(std::move(link_));
  }
  replies_.clear();
  cv_.notify_all();
}

void RemoteHome::onEnd(std::uint64_t gen, int status, const std::string& err) {
  std::lock_guard<std::mutex> lock(mu_);
  fail(gen, endReason(opts_.Host, status, err));
}

void RemoteHome::onLine(std::uint64_t gen, std::string_view line) {
  std::lock_guard<std::mutex> lock(mu_);
  if (gen != gen_) return;
  if (!greeted_) {
    auto hello = wire::decodeHello(line);
    if (!hello) {
      fail(gen, opts_.Host + ": not an orvik serving mode (" + hello.error().message() +
                    "); install orvik " + Version + " there");
    } else if (hello->Protocol != wire::protocolVersion) {
      fail(gen, opts_.Host + ": orvik " + SafeText(hello->Version) +
                    " there speaks another protocol; install orvik " + Version + " there");
    } else {
      greeted_ = true;
      problem_.clear();
      backoff_ = opts_.MinBackoff;
    }
    return;
  }
  auto reply = wire::decodeReply(line);
  if (!reply) {
    fail(gen, opts_.Host + ": unreadable reply (" + reply.error().message() + ")");
    return;
  }
  // A reply changes the job list the next ones build on even when its
  // request gave up waiting for it.
  if (reply->Refresh) {
    applyJobs(*reply->Refresh);
    late_ = false;
  }
  if (waiting_.contains(reply->ID)) {
    replies_.insert_or_assign(reply->ID, std::move(*reply));
    cv_.notify_all();
  }
}

void RemoteHome::applyJobs(const wire::RefreshReply& r) {
  if (!r.Pass.JobsOK) return;
  for (const JobSummary& j : r.Pass.Jobs) jobs_.insert_or_assign(j.JobID, j);
  if (r.Order) order_ = *r.Order;
  std::unordered_map<std::string, JobSummary> listed;
  for (const std::string& id : order_) {
    if (auto it = jobs_.find(id); it != jobs_.end()) listed.insert(*it);
  }
  jobs_ = std::move(listed);
  haveJobs_ = true;
}

RefreshResult RemoteHome::kept() const {
  RefreshResult res;
  res.JobsOK = haveJobs_;
  for (const std::string& id : order_) {
    if (auto it = jobs_.find(id); it != jobs_.end()) res.Jobs.push_back(it->second);
  }
  return res;
}

std::optional<wire::Reply> RemoteHome::call(wire::Request req, Deadline deadline) {
  reap();
  std::unique_lock<std::mutex> lock(mu_);
  if (!connect(lock)) return std::nullopt;
  const std::uint64_t gen = gen_;
  req.ID = nextID_++;
  waiting_.insert(req.ID);
  // A child that takes no more requests is ending: killed now, the lines it
  // wrote before would go unread, and they may say why. Its end is waited
  // for instead, and a child that lingers is killed at the deadline.
  const bool sent = link_->Send(wire::encodeRequest(req));
  cv_.wait_until(lock, deadline, [&] { return replies_.contains(req.ID) || gen != gen_; });
  if (!sent && gen == gen_ && link_) link_->Kill();
  waiting_.erase(req.ID);
  const auto it = replies_.find(req.ID);
  if (it == replies_.end()) {
    if (gen == gen_) late_ = true;
    return std::nullopt;
  }
  wire::Reply reply = std::move(it->second);
  replies_.erase(it);
  return reply;
}

RefreshResult RemoteHome::Refresh(Deadline deadline, const RefreshRequest& req) {
  wire::Request r;
  r.Kind = wire::Op::refresh;
  r.Targets = req.Targets;
  r.LastSeq = req.LastSeq;
  std::optional<wire::Reply> reply = call(std::move(r), deadline);
  std::lock_guard<std::mutex> lock(mu_);
  RefreshResult res = kept();
  if (!reply || !reply->Refresh) {
    res.Stale = true;
    return res;
  }
  RefreshResult& pass = reply->Refresh->Pass;
  pass.Jobs = std::move(res.Jobs);
  pass.JobsOK = res.JobsOK && pass.JobsOK;
  // The points are built here from the events, as a local pass builds them.
  SeriesStore store = NewSeriesStore();
  for (auto& [jobID, events] : pass.Events) {
    if (std::find(req.Targets.begin(), req.Targets.end(), jobID) == req.Targets.end()) continue;
    const auto last = req.LastSeq.find(jobID);
    std::erase_if(events, [&req, last](const Event& ev) {
      return last != req.LastSeq.end() && ev.Seq <= last->second;
    });
    if (!events.empty()) {
      store.Ingest(jobID, std::move(events), opts_.Limits.SeriesCap, opts_.Limits.EventLimit);
    }
  }
  pass.Events.clear();
  // The remote pass counted its event data warnings already.
  store.Warnings = 0;
  store.WarningList.clear();
  store.WarningsNamed = 0;
  mergeStoreIntoResult(std::move(store), req, pass);
  return std::move(pass);
}

namespace {

wire::Request logRequest(wire::Op op, const std::string& out, const std::string& err,
                         std::int64_t byteLimit, std::int64_t lineLimit) {
  wire::Request r;
  r.Kind = op;
  r.Out = out;
  r.Err = err;
  r.Bytes = byteLimit;
  r.Lines = lineLimit;
  return r;
}

}  // namespace

std::string RemoteHome::whyNoAnswer() const {
  std::string why = Problem();
  return why.empty() ? opts_.Host + ": no answer" : why;
}

JobLogs RemoteHome::ReadLogs(const std::string& stdoutPath, const std::string& stderrPath,
                             std::int64_t byteLimit, std::int64_t lineLimit) {
  auto reply = call(logRequest(wire::Op::logs, stdoutPath, stderrPath, byteLimit, lineLimit),
                    std::chrono::steady_clock::now() + 4 * opts_.Limits.QueryTimeout);
  if (reply && reply->Logs) {
    JobLogs logs = std::move(*reply->Logs);
    if (logs.Lines.size() > static_cast<std::size_t>(std::max<std::int64_t>(0, lineLimit))) {
      logs.Lines.erase(logs.Lines.begin(),
                       logs.Lines.end() - static_cast<std::ptrdiff_t>(lineLimit));
    }
    return logs;
  }
  const std::string why = whyNoAnswer();
  return JobLogs{{}, "stdout: " + why + "; stderr: " + why};
}

FollowedLogs RemoteHome::FollowLogs(const std::string& stdoutPath, const std::string& stderrPath,
                                    const LogCursor& out, const LogCursor& err,
                                    std::int64_t byteLimit, std::int64_t lineLimit) {
  wire::Request r = logRequest(wire::Op::follow, stdoutPath, stderrPath, byteLimit, lineLimit);
  r.FromOut = out;
  r.FromErr = err;
  auto reply = call(std::move(r), std::chrono::steady_clock::now() + 4 * opts_.Limits.QueryTimeout);
  if (reply && reply->Follow) return std::move(*reply->Follow);
  // The cursors stay where they were, so the next read takes up from there.
  FollowedLogs f;
  f.Out.Err = whyNoAnswer();
  f.Out.Next = out;
  f.Err.Err = f.Out.Err;
  f.Err.Next = err;
  return f;
}

}  // namespace orvik::monitor
