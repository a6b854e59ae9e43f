#pragma once
// The one table of the dashboard's keys. Each binding names the key texts
// that trigger it, its line in the help overlay, the state in which it acts
// and what it does; the key dispatch (handleKey, keys.h) and the help lines
// are both made from it, so a key cannot act without being listed.
//
// The filter input (filter_input.h) is not in it: while it is open every key
// is text for the input.

#include <string_view>
#include <utility>
#include <vector>

#include "monitor/model/messages.h"
#include "monitor/model/model.h"

namespace orvik::monitor {

// When a binding acts.
enum class KeyScope {
  dashboard,   // while the help overlay is hidden
  everywhere,  // also while the help overlay is shown
  lowerPane,   // while the help overlay is hidden and the focus is on a lower
               // pane that can be searched; there it wins over a dashboard
               // binding of the same key
  mouse,       // not a key: a help line for a mouse action, handled in mouse.h
};

using KeyAction = std::pair<Model, Cmd> (*)(Model m);

struct KeyBinding {
  // Key texts (tui::KeyMsg::Text), matched exactly; empty for a mouse line.
  std::vector<std::string_view> keys;
  // The help line's key column and description. A binding with neither
  // shares the line of the binding before it (up and down, say).
  std::string_view label;
  std::string_view help;
  KeyScope scope = KeyScope::dashboard;
  KeyAction action = nullptr;
  // A blank help line goes before this one.
  bool newBlock = false;
};

// Every binding, in the order of the help overlay.
const std::vector<KeyBinding>& keyBindings();

// The binding the key text triggers outside a searchable lower pane, or
// null.
const KeyBinding* bindingFor(std::string_view key);

// The binding the key text triggers in the model's state, or null.
const KeyBinding* bindingFor(const Model& m, std::string_view key);

}  // namespace orvik::monitor
