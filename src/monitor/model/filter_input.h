#pragma once
// The one-line filter input over the job list: while it is open every key
// goes to it, except ctrl+c, which still quits.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "monitor/model/messages.h"
#include "monitor/model/model.h"
#include "tui/message.h"

namespace orvik::monitor {

// The longest filter text kept, in bytes.
inline constexpr std::size_t filterQueryLimit = 256;

// One key while the input is open: typed characters extend the text,
// "backspace" removes its last grapheme, "enter" keeps the filter and gives
// the keys back to the dashboard, "esc" clears the filter and closes the
// input; every other key is swallowed.
std::pair<Model, Cmd> handleFilterKey(Model m, const tui::KeyMsg& key);

// Characters typed while the input is open, as one edit: the text comes out
// as typing them key by key would leave it, with one refilter.
Model typeIntoFilter(Model m, std::string_view typed);

// Clears the filter and closes its input; the job chosen before the filter
// hid it is selected again.
void clearFilter(Model& m);

// Pasted text while the input is open: its printable characters, up to the
// first line break.
Model pasteIntoFilter(Model m, std::string_view text);

// A typed character arrives as its own text, one printable code point; key
// names ("up", "tab", "alt+x") are longer.
bool typedCharacter(std::string_view key);

// Appends the printable characters of text to a typed query, as long as it
// stays within filterQueryLimit bytes.
void appendPrintable(std::string& query, std::string_view text);

// The printable characters of s: control characters (C0, DEL, C1) and
// invalid UTF-8 bytes never reach the query, and so never the terminal.
std::string printableText(std::string_view s);

// s without its last grapheme cluster.
std::string dropLastGrapheme(std::string_view s);

}  // namespace orvik::monitor
