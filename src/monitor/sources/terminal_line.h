#pragma once
// A log line as a terminal would leave it on screen.

#include <string_view>

namespace orvik::monitor {

// The text after the line's last carriage return, once carriage returns at
// its end are set aside: a progress bar redrawn with carriage returns shows
// its newest state, and a line ended by CR LF shows whole. Other control
// characters are kept for the view to make visible.
std::string_view terminalLine(std::string_view line);

}  // namespace orvik::monitor
