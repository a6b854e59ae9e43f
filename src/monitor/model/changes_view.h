#pragma once
// Which messages cost a frame. The runtime draws after a message only when
// it may have changed what the frame shows; one that cannot costs nothing.

#include "monitor/model/messages.h"
#include "monitor/model/model.h"

namespace orvik::monitor {

// False for a message after which the frame shows what it showed: the
// refresh timer, which only starts a pass, and text typed or pasted into a
// filter input that is full, which drops every character. So a long paste
// costs the frames of its first reads only, however slowly the rest comes.
// A refresh pass that brought nothing new (the same jobs, no events, no
// warnings) is drawn only when it is the first of a new second, for the
// ages the frame shows; an idle monitor with running jobs then draws once a
// second, not on each of its four passes.
bool changesView(const Model& m, const Msg& msg);

}  // namespace orvik::monitor
