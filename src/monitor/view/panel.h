#pragma once
// The panel frame every panel is drawn in, and the framed status
// message pane.

#include <string>
#include <string_view>

#include "monitor/model/layout.h"
#include "monitor/view/colors.h"

namespace orvik::monitor {

// The framed panel: exactly r.h lines when r is at least 2 x 2, else "".
// The title comes styled by the caller; a footer, when given, is set into
// the bottom border as the title is into the top one.
// The frame's colour and corners follow the theme.
std::string panelBox(const rect& r, std::string_view title, std::string_view content, Theme theme,
                     std::string_view footer = {});
// The columns of every line of panelBox(r, ...) when they are all exactly as
// wide as r, else -1: the border has room for the title from a width of 7,
// and content lines are cut or padded to fit. It holds as long as no title,
// footer or content line begins with a combining mark, joiner or variation
// selector or ends with a prepending character, the only ones that would
// join the border's glyphs into one cluster; text that begins and ends with
// ASCII or an escape sequence, as styled pieces do, never does.
int panelLineWidth(const rect& r);
std::string boxTopLine(int w, std::string_view title, Theme theme);
std::string boxBottomLine(int w, Theme theme, std::string_view footer = {});
// The line cut or padded to exactly w columns (styling kept, tabs expanded).
std::string fillLine(std::string_view line, int w);
// fillLine(line, w) appended to out.
void appendFilledLine(std::string& out, std::string_view line, int w);
// A panel titled "Status" with the message centred in it.
std::string centeredPane(std::string_view message, const rect& r, Theme theme);

}  // namespace orvik::monitor
