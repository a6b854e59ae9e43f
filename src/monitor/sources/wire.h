#pragma once
// The serving mode's line protocol: what `orvik monitor` sends to the same
// program serving a state home on another machine, and what comes back. One
// JSON object per line each way; the handshake line first, then requests
// that carry an "id", answered by replies with the same "id", in order.
// README "Watching several machines" documents every field.
//
// Everything decoded here comes from another machine: texts are capped as
// a local read caps them, counts are bounded, and a line that does not
// decode is an error value, never a crash.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "monitor/records/data_access.h"
#include "monitor/records/records.h"

namespace orvik::monitor::wire {

inline constexpr int protocolVersion = 1;
inline constexpr std::string_view greeting = "orvik-serve";
// A reply line longer than this ends the link: no pass of one home comes
// near it, so it can only be a broken or hostile peer.
inline constexpr std::size_t maxLineBytes = std::size_t{64} << 20;

struct Hello {
  int Protocol = protocolVersion;
  std::string Version;  // the program's version, for the message on a mismatch
};

std::string encodeHello(const Hello& h);
// An error for anything but the greeting; the version texts are the peer's.
Result<Hello> decodeHello(std::string_view line);

enum class Op { refresh, logs, follow };

struct Request {
  std::int64_t ID = 0;
  Op Kind = Op::refresh;
  // refresh: the pass's targets and their last seqs (others are not sent).
  std::vector<std::string> Targets;
  SeqMap LastSeq;
  // logs and follow: the two paths as the job recorded them, the limits,
  // and for follow the cursors.
  std::string Out;
  std::string Err;
  LogCursor FromOut;
  LogCursor FromErr;
  std::int64_t Bytes = 0;
  std::int64_t Lines = 0;
};

std::string encodeRequest(const Request& r);
Result<Request> decodeRequest(std::string_view line);

// A refresh reply: the pass as RefreshResult, except that Jobs holds only
// the jobs that changed since the session's last reply, Order the ids of
// the whole list when it differs from the last one sent, and Points nothing
// (the receiver builds them from Events as a local pass does).
struct RefreshReply {
  std::int64_t ID = 0;
  RefreshResult Pass;
  std::optional<std::vector<std::string>> Order;
};

std::string encodeRefreshReply(const RefreshReply& r);
std::string encodeLogsReply(std::int64_t id, const JobLogs& logs);
std::string encodeFollowReply(std::int64_t id, const FollowedLogs& logs);
std::string encodeErrorReply(std::int64_t id, std::string_view message);

// A decoded reply line, its kind told by the fields it has.
struct Reply {
  std::int64_t ID = 0;
  // Set when the server refused the request.
  std::optional<std::string> Refused;
  std::optional<RefreshReply> Refresh;
  std::optional<JobLogs> Logs;
  std::optional<FollowedLogs> Follow;
};

Result<Reply> decodeReply(std::string_view line);

}  // namespace orvik::monitor::wire
