#pragma once
// Display width of styled text and cutting styled text to a width.

#include <string>
#include <string_view>

namespace orvik::tui {

// Columns of the widest line ("\n" separates lines). Escape sequences count
// nothing; wide East Asian characters and emoji count two; a grapheme cluster
// (a letter with combining marks, a joined emoji sequence, a flag) is measured
// as one character; a tab counts four, as rendering turns it into four
// spaces; every byte of invalid UTF-8 counts one.
int Width(std::string_view text);

// Width(text) > limit, found without measuring past the first line that is
// wider than limit: the cost follows the limit, not the text's length.
bool WidthExceeds(std::string_view text, int limit);

// Cuts every line of text to at most width columns, keeping its escape
// sequences. A line that had to be cut while styling was active gets a
// closing reset. No ellipsis is added, and a wide character or a grapheme
// cluster that does not fit is dropped whole, so the result can be narrower
// than width. Tabs become four spaces first. width <= 0 gives empty lines.
std::string Cut(std::string_view text, int width);
// Cut(text, width) appended to out; returns the columns of its widest line,
// so that a caller padding the cut need not measure it again.
int AppendCut(std::string& out, std::string_view text, int width);

// Text with every tab replaced by four spaces.
std::string ExpandTabs(std::string_view text);

// Appends the cut of one line (no "\n", no tabs) to out; the shared core of
// Cut and of rendering with a maximum width. Returns the columns it appended,
// which is what Width would measure of them.
int AppendCutLine(std::string& out, std::string_view line, int width);

}  // namespace orvik::tui
