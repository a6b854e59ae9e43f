#pragma once
// The rounded panel frame every panel is drawn in, and the framed status
// message pane.

#include <string>
#include <string_view>

#include "monitor/model/layout.h"
#include "monitor/view/colors.h"

namespace orvik::monitor {

// The framed panel: exactly r.h lines when r is at least 2 x 2, else "".
// The title comes styled by the caller; a footer, when given, is set into
// the bottom border as the title is into the top one.
std::string panelBox(const rect& r, std::string_view title, std::string_view content,
                     std::string_view footer = {});
std::string boxTopLine(int w, std::string_view title);
std::string boxBottomLine(int w, std::string_view footer = {});
// The line cut or padded to exactly w columns (styling kept, tabs expanded).
std::string fillLine(std::string_view line, int w);
// fillLine(line, w) appended to out.
void appendFilledLine(std::string& out, std::string_view line, int w);
// A panel titled "Status" with the message centred in it.
std::string centeredPane(std::string_view message, const rect& r, Theme theme);

}  // namespace orvik::monitor
