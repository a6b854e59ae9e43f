#pragma once
// What the search in the lower pane keeps in the model.

#include <string>

namespace orvik::monitor {

struct LowerSearch {
  // The one-line search input at the bottom of the lower pane takes the keys.
  bool open = false;
  // The typed text: printable UTF-8 only, as the job filter keeps it.
  std::string query;
  // Which match "n" and "N" stand on, counted from the first (oldest); -1
  // before the first jump.
  int current = -1;
  // Events that arrived while the search held the event table still; those
  // still below the view show as "paused (N newer)".
  int newer = 0;

  bool active() const { return open || !query.empty(); }
};

}  // namespace orvik::monitor
