#pragma once
// Keyboard commands: moving the selection, the chart focus and the lower
// pane's scroll, cycling the keyboard focus, pins, chart zoom and pan, the
// lower panes, the help overlay, and quitting.

#include <utility>

#include "monitor/model/messages.h"
#include "monitor/model/model.h"
#include "tui/message.h"

namespace orvik::monitor {

// The model's reaction to one key press, and at most one command.
std::pair<Model, Cmd> handleKey(Model m, const tui::KeyMsg& key);

// Opens or closes the log pane; opening asks for the selected job's tail.
std::pair<Model, Cmd> toggleLogs(Model m);

// Moves the keyboard focus delta places around the cycle of panels.
void cycleFocus(Model& m, int delta);

// The up and down actions for the current keyboard focus.
void moveUp(Model& m);
void moveDown(Model& m);

// Pins or unpins the selected job.
void togglePinSelected(Model& m);

// Open or close the event pane and the slowest-runs pane.
void toggleEvents(Model& m);
void toggleSlowest(Model& m);

// Returns every chart to its automatic window, without crosshairs.
void resetLiveTail(Model& m);

}  // namespace orvik::monitor
