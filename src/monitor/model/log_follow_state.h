#pragma once
// What the log pane's follow mode keeps in the model.

#include <cstddef>
#include <deque>
#include <string>

#include "monitor/records/log_stream.h"

namespace orvik::monitor {

// Which log a followed line came from.
enum class LogStream { out, err };

// One line of the followed log, or a notice about the file ("log truncated").
struct FollowLine {
  LogStream stream = LogStream::out;
  bool notice = false;
  std::string text;
};

// The scrollback kept while following: at most this many lines, and at most
// this many bytes of line text, whichever is reached first; the oldest go.
inline constexpr std::size_t followLineLimit = 10000;
inline constexpr std::size_t followByteLimit = 8u << 20;

struct LogFollow {
  // The user asked the open log pane to follow its job's log.
  bool on = false;
  // Follow reads sent and not answered yet; a read is only sent when this is
  // 0, so at most one read is ever in flight.
  int reads = 0;
  // A read was wanted while another was in flight; it is sent as soon as
  // that one's answer arrives.
  bool due = false;

  // The job the lines below belong to; empty until its first read arrived.
  std::string job;
  // Where each log has been read up to.
  LogCursor out;
  LogCursor err;
  // Every line read while following, in the order the reads found them.
  std::deque<FollowLine> lines;
  std::size_t bytes = 0;
  // The line each log is still writing, shown below the others.
  std::string partialOut;
  std::string partialErr;
};

}  // namespace orvik::monitor
