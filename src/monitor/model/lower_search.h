#pragma once
// Search in the lower pane: with the focus on the lower pane, "/" opens a
// one-line input under the log tail or the event table shown; every key goes
// to it until "enter" keeps the search or "esc" drops it. Matching ignores
// letter case; the pane jumps to the newest match as the text is typed, and
// "n" / "N" step to the next (newer) and previous (older) match.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "monitor/model/messages.h"
#include "monitor/model/model.h"
#include "monitor/records/records.h"
#include "tui/message.h"

namespace orvik::monitor {

// The focus is on the lower pane and it shows the log tail or the event
// table, the panes that can be searched.
bool lowerSearchable(const Model& m);

// "/" in a searchable lower pane: opens the search input with no text.
void openSearch(Model& m);

// One key while the search input is open: typed characters extend the text,
// "backspace" removes its last grapheme, "enter" keeps the search and gives
// the keys back, "esc" drops the search; ctrl+c still quits; every other key
// is swallowed.
std::pair<Model, Cmd> handleSearchKey(Model m, const tui::KeyMsg& key);

// Typed or pasted text while the input is open (a paste up to its first
// line break).
Model typeIntoSearch(Model m, std::string_view typed);
Model pasteIntoSearch(Model m, std::string_view text);

// "n" and "N": the next or previous match, wrapping around, scrolled into
// view.
void nextMatch(Model& m);
void previousMatch(Model& m);

// The text of an event that a search looks through: its type, level,
// message and data.
std::string eventSearchText(const Event& e);

// While its search is open or stands on a match, the event table holds
// still as new events of the selected job arrive, so the match stays where
// the title counts it. heldEvents is taken before `incoming` events are
// appended to the selected job's table (capped at `cap`), and
// holdAfterEvents keeps the view and the current match on the same rows.
struct EventHold {
  bool on = false;
  std::size_t incoming = 0;
  // Matches among the oldest rows that the cap pushes out.
  int droppedMatches = 0;
};
EventHold heldEvents(const Model& m, const EventMap& arrived, std::size_t cap);
void holdAfterEvents(Model& m, const EventHold& hold);

// The newer rows below a held event table; 0 when it is not held or shows
// its newest row.
int heldNewer(const Model& m);

// Indexes of the open pane's lines that hold the search text, ascending.
std::vector<std::size_t> lowerMatches(const Model& m);

}  // namespace orvik::monitor
