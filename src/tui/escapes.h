#pragma once
// Recognising terminal escape sequences inside text, so that measuring,
// cutting and styling can step over them without counting them as columns.

#include <cstddef>
#include <string_view>

namespace orvik::tui {

inline constexpr char kEsc = '\x1b';
inline constexpr std::string_view kSgrReset = "\x1b[0m";

// Length in bytes of the escape sequence starting at text[pos], which must be
// ESC. Handles CSI, OSC/DCS/SOS/PM/APC strings (ended by BEL or ESC \), nF
// sequences and two-byte escapes. A sequence cut short by the end of the text
// or by a control character (a newline above all) ends there, so a broken
// sequence never swallows the following lines. Always at least 1.
std::size_t EscapeLength(std::string_view text, std::size_t pos);

enum class SgrKind {
  kNotSgr,         // some other escape sequence
  kReset,          // ESC[m or ESC[0m: everything back to the default
  kResetThenMore,  // ESC[0;...m: a reset followed by new attributes
  kOther,          // any other SGR
};

// Classifies one complete escape sequence as returned by EscapeLength.
SgrKind ClassifySgr(std::string_view seq);

}  // namespace orvik::tui
