#pragma once
// Follow mode of the log pane: while it is on and the pane is open, the
// selected job's log tail is read again after every applied refresh pass,
// under the current generation, with at most one read in flight. Scrolling
// the pane back pauses it; scrolling back to the newest line resumes it.

#include <string>
#include <utility>

#include "monitor/model/messages.h"
#include "monitor/model/model.h"

namespace orvik::monitor {

// "f": turns following on or off while the log pane is open.
void toggleFollow(Model& m);

// Following and not paused: reads are due after each pass.
bool followLive(const Model& m);

// What followAfter needs to know of the model and the message before Update
// handled it.
struct FollowProbe {
  std::string selected;
  bool live = false;
  bool passApplied = false;
  bool tailArrived = false;
};

FollowProbe probeFollow(const Model& m, const Msg& msg);

// Runs after Update: counts the answered read, drops following once the
// pane is closed, and adds a tail read to `next` when one is due (after an
// applied pass, a new selection, a dropped tail, or on turning following on
// or resuming it) and none is in flight.
std::pair<Model, Cmd> followAfter(const FollowProbe& before, Model m, Cmd next);

}  // namespace orvik::monitor
