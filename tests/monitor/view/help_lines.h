#pragma once
// Finding a line of the help overlay by the key table's label, so that a
// test names the line of a key rather than where it stands: a row inserted
// above it moves every line below.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/model/key_table.h"

namespace orvik::monitor::plain {

// The index of the line that shows the binding labelled label: the label in
// the key column, then the start of its help text (a narrow box cuts it);
// lines.size(), and a failure, when there is none.
inline std::size_t helpLineOf(const std::vector<std::string>& lines, std::string_view label) {
  const KeyBinding* bound = nullptr;
  for (const KeyBinding& b : keyBindings()) {
    if (b.label == label) bound = &b;
  }
  if (bound == nullptr) {
    ADD_FAILURE() << "no binding labelled " << label;
    return lines.size();
  }
  const std::string start = "│" + std::string(label) + " ";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind(start, 0) != 0) continue;
    std::string rest = lines[i].substr(start.size());
    rest.erase(0, rest.find_first_not_of(' '));
    if (rest.ends_with("│")) rest.erase(rest.size() - std::string_view("│").size());
    rest.erase(rest.find_last_not_of(' ') + 1);
    if (!rest.empty() && bound->help.starts_with(rest)) return i;
  }
  ADD_FAILURE() << "no help line for " << label;
  return lines.size();
}

}  // namespace orvik::monitor::plain
