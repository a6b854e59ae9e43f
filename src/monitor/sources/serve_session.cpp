/*
 * Answers one peer's request lines over a DataAccess. The first line must be the greeting; each
 * later line is decoded as a request and dispatched to refresh, logs or follow. Refresh replies
 * carry only what changed: the session remembers every job as it last sent it, and the list order.
 * It sends only new or changed jobs, and sends the order only when it moved. known_ holds the full
 * list the peer now has and goes back into the next pass as KnownJobs.
 */
#include "monitor/sources/serve_session.h"

#include <utility>

#include "monitor/sources/wire.h"

namespace orvik::monitor {

ServeSession::ServeSession(DataAccess& data, std::string version, std::chrono::nanoseconds passTime,
                           Config cfg)
    : data_(data), version_(std::move(version)), passTime_(passTime), cfg_(std::move(cfg)) {}

std::string ServeSession::Answer(std::string_view line) {
  // After the session is done, every line gets an empty answer.
  if (done_) return "";
  if (!greeted_) {
    const wire::Hello ours{wire::protocolVersion, version_};
    auto hello = wire::decodeHello(line);
    // A peer of another protocol is told ours, so that it can name what to
    // install, and the session ends.
    if (!hello || hello->Protocol != wire::protocolVersion) done_ = true;
    greeted_ = true;
    return wire::encodeHello(ours);
  }
  auto req = wire::decodeRequest(line);
  // A line that cannot be decoded has no trusted id, so its refusal carries id 0.
  if (!req) return wire::encodeErrorReply(0, req.error().message());
  switch (req->Kind) {
    case wire::Op::refresh: {
      RefreshRequest pass;
      pass.Targets = std::move(req->Targets);
      pass.LastSeq = std::move(req->LastSeq);
      pass.KnownJobs = known_;
      return refresh(req->ID, pass);
    }
    case wire::Op::logs:
      return wire::encodeLogsReply(
          req->ID, data_.ReadLogs(resolvePath(cfg_, req->Out), resolvePath(cfg_, req->Err),
                                  req->Bytes, req->Lines));
    case wire::Op::follow:
      return wire::encodeFollowReply(
          req->ID, data_.FollowLogs(resolvePath(cfg_, req->Out), resolvePath(cfg_, req->Err),
                                    req->FromOut, req->FromErr, req->Bytes, req->Lines));
  }
  // This is reached only for a Kind outside the cases handled above.
  return wire::encodeErrorReply(req->ID, "unknown request");
}

std::string ServeSession::refresh(std::int64_t id, const RefreshRequest& req) {
  wire::RefreshReply reply;
  reply.ID = id;
  // Each pass's deadline is measured from when the request is answered.
  reply.Pass = data_.Refresh(std::chrono::steady_clock::now() + passTime_, req);
  // Points are built again from the events on the other side.
  reply.Pass.Points.clear();
  if (reply.Pass.JobsOK) {
    std::vector<std::string> order;
    std::vector<JobSummary> changed;
    std::unordered_map<std::string, JobSummary> now;
    for (JobSummary& j : reply.Pass.Jobs) {
      order.push_back(j.JobID);
      const auto it = sent_.find(j.JobID);
      // A job equal to what was last sent is left out of the reply; a new job or one that differs
      // in any field is sent whole.
      if (it == sent_.end() || !(it->second == j)) changed.push_back(j);
      now.emplace(j.JobID, std::move(j));
    }
    // When the order is unchanged, Order stays empty and the peer keeps its own. A pass without
    // jobs leaves all this memory untouched.
    if (order != order_) reply.Order = order;
    known_.clear();
    for (const std::string& jobID : order) known_.push_back(now.at(jobID));
    sent_ = std::move(now);
    order_ = std::move(order);
    reply.Pass.Jobs = std::move(changed);
  }
  return wire::encodeRefreshReply(reply);
}

}  // namespace orvik::monitor
