#pragma once
// Follow mode of the log pane: while it is on and the pane is open, the
// selected job's logs are read again after every applied refresh pass, under
// the current generation, with at most one read in flight. Each read appends
// what either log gained, stdout's lines before stderr's, so the pane's
// bottom is always the newest line read. Scrolling the pane back off the
// newest line pauses the view there while lines keep arriving below;
// showing the newest line again resumes it.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "monitor/model/messages.h"
#include "monitor/model/model.h"

namespace orvik::monitor {

// "f": turns following on or off while the log pane is open. Turning it off
// reads the pane's tail once more.
std::pair<Model, Cmd> toggleFollow(Model m);

// Following: the log pane is open with follow on.
bool following(const Model& m);

// Following and scrolled back off the newest line the pane can show.
bool followPaused(const Model& m);

// Merges one follow read into the scrollback, if it is the answer to the
// read the model's cursors ask for.
Model applyFollow(Model m, const logFollowMsg& msg);

// One line of the log pane as shown: a stream mark ("[stdout] "), the text,
// and whether it is a notice about the file rather than a line of it.
struct LogPaneLine {
  std::string_view mark;
  std::string_view text;
  bool notice = false;
};

// The lines of the log pane: while following (once the first read is in),
// the scrollback with each log's unfinished line last; otherwise the tail
// of the selected job, if it has arrived.
std::size_t logPaneCount(const Model& m);
LogPaneLine logPaneLine(const Model& m, std::size_t i);

// The same lines for a walk over many of them: which of the two the pane
// shows is told once, not for every line.
class LogPaneLines {
 public:
  explicit LogPaneLines(const Model& m);
  std::size_t size() const { return size_; }
  LogPaneLine operator[](std::size_t i) const;

 private:
  const Model& m_;
  bool scrollback_;
  std::size_t size_;
};

// What followAfter needs to know of the model and the message before Update
// handled it.
struct FollowProbe {
  std::string selected;
  bool following = false;
  bool passApplied = false;
  bool followArrived = false;
};

FollowProbe probeFollow(const Model& m, const Msg& msg);

// Runs after Update: counts the answered read, drops following once the
// pane is closed, reads a newly selected job's tail once when the pane is
// open without following, and adds a follow read to `next` when one is due
// (after an applied pass, a new selection, a dropped read, or on turning
// following on) and none is in flight.
std::pair<Model, Cmd> followAfter(const FollowProbe& before, Model m, Cmd next);

}  // namespace orvik::monitor
