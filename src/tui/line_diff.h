#pragma once
// Rewriting part of a terminal line: when a frame line changed in a few
// cells only (a clock, a counter), the bytes that repaint just those cells
// are far fewer than the whole styled line.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvik::tui {

// Appends to out the bytes that turn row `row` (from 0) from oldLine into
// newLine, both as last written by the frame encoder, and returns true: the
// runs of changed cells, or when no cell stayed the same the whole line, in
// either case with the styling set by one sequence wherever it changes, and
// spaces whose styling shows nothing on them (no background, inverse,
// underline or strike-through) taken as erased cells. Or
// returns false and appends nothing when writing newLine as it stands is as
// cheap, or the lines hold something this cell-wise comparison does not model
// (escape sequences other than SGR, tabs, controls, zero-width clusters). The
// terminal is assumed to have no styling active before, and is left with none
// after.
bool AppendLineChange(std::string& out, std::size_t row, std::string_view oldLine,
                      std::string_view newLine);

}  // namespace orvik::tui
