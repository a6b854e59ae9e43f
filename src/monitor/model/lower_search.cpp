/*
 * Runs a case-folded search over the lower pane that is shown, events before logs, and moves
 * lowerScroll to show matches. Keys, typed text and pastes edit the query and jump to the newest
 * match; n and N cycle through lowerMatches with wrap-around. The scroll counts lines up from the
 * newest, so reveal converts a line index into that measure. heldEvents is taken before newly
 * arrived events are appended and holdAfterEvents after. Together they shift the scroll, the
 * newer-row count and the current match so a held view stays on the same rows.
 */
#include "monitor/model/lower_search.h"

#include <algorithm>
#include <climits>

#include "base/fold_find.h"
#include "json/json.h"
#include "monitor/model/commands.h"
#include "monitor/model/filter_input.h"
#include "monitor/model/layout.h"
#include "monitor/model/log_follow.h"
#include "monitor/model/lower_scroll.h"

namespace orvik::monitor {

namespace {

const std::vector<Event>& selectedEvents(const Model& m) {
  // A static empty vector keeps the returned reference valid when the job has no events.
  static const std::vector<Event> none;
  const auto it = m.events.find(m.selectedJobID());
  return it == m.events.end() ? none : it->second;
}

// The number of lines of the pane being searched: the event pane shows
// first when both flags are set.
std::size_t paneLines(const Model& m) {
  return m.showEvents ? selectedEvents(m).size() : logPaneCount(m);
}

// Scrolls the pane the least that brings line `at` into view, centred when
// it has to move.
void reveal(Model& m, std::size_t at) {
  const int count = static_cast<int>(paneLines(m));
  const int rows = lowerRows(m, computeLayout(m).lower);
  const int maxScroll = std::max(count - rows, 0);
  const int start = std::max(count - rows - std::min(m.lowerScroll, maxScroll), 0);
  const int line = static_cast<int>(at);
  if (line >= start && line < start + rows) return;
  const int want = std::clamp(line - rows / 2, 0, maxScroll);
  m.lowerScroll = count - rows - want;
}

// Stands on the newest match, as after each edit of the text.
void jumpToNewest(Model& m) {
  const std::vector<std::size_t> found = lowerMatches(m);
  // current indexes the match list, newest last; -1 means no match is current.
  m.search.current = found.empty() ? -1 : static_cast<int>(found.size()) - 1;
  if (!found.empty()) reveal(m, found.back());
}

void step(Model& m, int delta) {
  if (m.search.query.empty() || !(m.showEvents || m.showLogs)) return;
  const std::vector<std::size_t> found = lowerMatches(m);
  if (found.empty()) {
    m.search.current = -1;
    return;
  }
  const int n = static_cast<int>(found.size());
  // With no current match, forward starts at the oldest match and backward at the newest. An index
  // left past the end after the matches shrank is clamped to the last.
  const int from = m.search.current < 0 ? (delta > 0 ? -1 : n) : std::min(m.search.current, n - 1);
  // The double modulo keeps the index non-negative: from 0 with delta -1 and n 3, ((-1 % 3) + 3) %
  // 3 = 2.
  m.search.current = ((from + delta) % n + n) % n;
  reveal(m, found[static_cast<std::size_t>(m.search.current)]);
}

}  // namespace

bool lowerSearchable(const Model& m) {
  return m.focus == focus::focusLower && (m.showEvents || m.showLogs);
}

void openSearch(Model& m) {
  if (!lowerSearchable(m)) return;
  m.search = LowerSearch{};
  m.search.open = true;
}

std::pair<Model, Cmd> handleSearchKey(Model m, const tui::KeyMsg& key) {
  const std::string k = key.Text();
  if (k == "ctrl+c") {
    m.quit = true;
    return {std::move(m), quitCmd()};
  }
  if (k == "enter") {
    m.search.open = false;
  } else if (k == "esc") {
    // esc clears the query and the current match along with closing the input.
    m.search = LowerSearch{};
  } else if (k == "backspace") {
    m.search.query = dropLastGrapheme(m.search.query);
    jumpToNewest(m);
  } else if (k == "space" || typedCharacter(k)) {
    // The "space" key name becomes a literal space.
    appendPrintable(m.search.query, k == "space" ? " " : k);
    jumpToNewest(m);
  }
  return {std::move(m), Cmd{}};
}

Model typeIntoSearch(Model m, std::string_view typed) {
  if (!m.search.open) return m;
  appendPrintable(m.search.query, typed);
  jumpToNewest(m);
  return m;
}

Model pasteIntoSearch(Model m, std::string_view text) {
  // find_first_of gives npos when there is no break, and substr then keeps the whole text.
  return typeIntoSearch(std::move(m), text.substr(0, text.find_first_of("\r\n")));
}

void nextMatch(Model& m) {
  step(m, 1);
}

void previousMatch(Model& m) {
  step(m, -1);
}

std::string eventSearchText(const Event& e) {
  std::string text = e.Type;
  // The fields are joined by single spaces, so a query can span the gap between two of them.
  for (const std::string* part : {&e.Level, &e.Message}) {
    text += ' ';
    text += *part;
  }
  text += ' ';
  text += CompactJSON(e.Data);
  return text;
}

EventHold heldEvents(const Model& m, const EventMap& arrived, std::size_t cap) {
  EventHold hold;
  // Only an event pane whose search is open or stands on a match holds still.
  if (!m.showEvents || !(m.search.open || m.search.current >= 0)) return hold;
  const auto in = arrived.find(m.selectedJobID());
  if (in == arrived.end() || in->second.empty()) return hold;
  hold.on = true;
  hold.incoming = in->second.size();
  const std::vector<Event>& events = selectedEvents(m);
  const std::size_t total = events.size() + hold.incoming;
  // dropped is the number of rows the cap pushes out, never more than the rows already there.
  // Example: 95 events, 10 arriving and a cap of 100 drop 5.
  const std::size_t dropped = std::min(events.size(), total > cap ? total - cap : 0);
  if (!m.search.query.empty()) {
    const FoldedNeedle needle(m.search.query);
    for (std::size_t i = 0; i < dropped; ++i) {
      if (needle.FoundIn(eventSearchText(events[i]))) ++hold.droppedMatches;
    }
  }
  return hold;
}

void holdAfterEvents(Model& m, const EventHold& hold) {
  if (!hold.on) return;
  const int count = static_cast<int>(selectedEvents(m).size());
  // Capping at INT_MAX / 2 keeps the additions below from overflowing.
  const int incoming = static_cast<int>(std::min<std::size_t>(hold.incoming, INT_MAX / 2));
  // The scroll counts from the newest row, so it must grow by the arrivals to keep the same rows
  // in view.
  m.lowerScroll = std::min(m.lowerScroll + incoming, lowerMaxScroll(m, count));
  m.search.newer = std::min(m.search.newer + incoming, count);
  if (m.search.current >= 0) {
    // The match stood on went out with the oldest rows: none is current.
    m.search.current = std::max(m.search.current - hold.droppedMatches, -1);
  }
}

int heldNewer(const Model& m) {
  if (!m.showEvents || !m.search.active()) return 0;
  const int count = static_cast<int>(selectedEvents(m).size());
  // The scroll is clamped to the current bound, so no more rows are reported below than the pane
  // can hide.
  const int below = std::clamp(m.lowerScroll, 0, lowerMaxScroll(m, count));
  return std::min(m.search.newer, below);
}

std::vector<std::size_t> lowerMatches(const Model& m) {
  std::vector<std::size_t> found;
  const std::string& q = m.search.query;
  if (q.empty()) return found;
  // Events win when both panes are shown, matching paneLines.
  if (m.showEvents) {
    const std::vector<Event>& events = selectedEvents(m);
    const FoldedNeedle needle(q);
    for (std::size_t i = 0; i < events.size(); ++i) {
      if (needle.FoundIn(eventSearchText(events[i]))) found.push_back(i);
    }
    return found;
  }
  if (!m.showLogs) return found;
  const FoldedNeedle needle(q);
  // One LogPaneLines serves the whole walk, so the scrollback-or-tail choice is made once.
  const LogPaneLines lines(m);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (needle.FoundIn(lines[i].text)) found.push_back(i);
  }
  return found;
}

}  // namespace orvik::monitor
