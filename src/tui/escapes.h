#pragma once
// The terminal escape sequences this library writes, and recognising escape
// sequences inside text, so that measuring, cutting and styling can step over
// them without counting them as columns.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvik::tui {

inline constexpr char kEsc = '\x1b';
inline constexpr std::string_view kSgrReset = "\x1b[0m";
inline constexpr std::string_view kEraseLine = "\x1b[2K";
inline constexpr std::string_view kEraseToEnd = "\x1b[K";
// Cursor home, then erase the whole screen.
inline constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";
// The terminal holds back what comes between these two and shows it at once.
inline constexpr std::string_view kSyncBegin = "\x1b[?2026h";
inline constexpr std::string_view kSyncEnd = "\x1b[?2026l";
inline constexpr std::string_view kAltScreenOn = "\x1b[?1049h";
inline constexpr std::string_view kAltScreenOff = "\x1b[?1049l";

// A numeric parameter of a control sequence, in decimal.
void AppendDecimal(std::string& out, std::size_t n);

// The cursor motion to the start of column `col` of row `row` (both from 0).
void AppendMoveTo(std::string& out, std::size_t row, std::size_t col);

// The cursor motion `n` columns to the right (n > 0) on the same row.
void AppendCursorForward(std::string& out, std::size_t n);

// Length in bytes of the escape sequence starting at text[pos], which must be
// ESC. Handles CSI, OSC/DCS/SOS/PM/APC strings (ended by BEL or ESC \), nF
// sequences and two-byte escapes. A sequence cut short by the end of the text
// or by a control character (a newline above all) ends there, so a broken
// sequence never swallows the following lines. Always at least 1.
std::size_t EscapeLength(std::string_view text, std::size_t pos);

enum class SgrKind {
  NotSgr,         // some other escape sequence
  Reset,          // ESC[m or ESC[0m: everything back to the default
  ResetThenMore,  // ESC[0;...m: a reset followed by new attributes
  Other,          // any other SGR
};

// Classifies one complete escape sequence as returned by EscapeLength.
SgrKind ClassifySgr(std::string_view seq);

}  // namespace orvik::tui
