#pragma once
// What the terminfo database says about a terminal type.

#include <optional>
#include <string_view>

namespace orvik::tui {

// The "colors" capability of the type's terminfo entry: its number of
// colours, -1 when the entry has none (a monochrome terminal). Nothing when
// the database has no entry for the type. Reads the database only; the
// terminal itself is not touched.
std::optional<int> TerminfoColorCount(std::string_view term);

// Whether the type's entry has a scroll region ("csr"); nothing when the
// database has no entry for the type.
std::optional<bool> TerminfoScrollRegion(std::string_view term);

}  // namespace orvik::tui
