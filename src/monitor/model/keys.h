#pragma once
// Keyboard commands: moving the selection, the chart focus and the lower
// pane's scroll, cycling the keyboard focus, pins, chart zoom and pan, the
// lower panes, the help overlay, and quitting.

#include <utility>

#include "monitor/model/messages.h"
#include "monitor/model/model.h"
#include "tui/message.h"

namespace orvik::monitor {

// The model's reaction to one key press, and at most one command: the
// filter input's while it is open, else the action of the key's binding in
// the key table (key_table.h).
std::pair<Model, Cmd> handleKey(Model m, const tui::KeyMsg& key);

// Opens or closes the log pane; opening asks for the selected job's tail.
std::pair<Model, Cmd> toggleLogs(Model m);

}  // namespace orvik::monitor
