#pragma once
// The commands the model hands the runtime: a refresh pass, the refresh
// timer, a log tail read, and quitting. Each captures copies of what it needs
// when it is built and never touches the model afterwards.

#include "monitor/model/messages.h"
#include "monitor/model/model.h"

namespace orvik::monitor {

// A refresh pass over the model's targets on a background task, under the
// QueryTimeout deadline; delivers a refreshMsg tagged with the current gen.
Cmd refreshCmd(const Model& m);

// The timer that starts the next pass after nextInterval; delivers a tickMsg.
Cmd tickCmd(const Model& m);

// Reads the selected job's stdout and stderr tails on a background task and
// delivers a logTailMsg; the empty command when no job is selected.
Cmd logTailCmd(const Model& m);

// Reads what the selected job's logs gained since the follow cursors (their
// tails when following starts anew) and delivers a logFollowMsg; the empty
// command when no job is selected.
Cmd logFollowCmd(const Model& m);

// Ends the program loop.
Cmd quitCmd();

}  // namespace orvik::monitor
