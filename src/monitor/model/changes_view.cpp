#include "monitor/model/changes_view.h"

#include <variant>

#include "monitor/model/filter_input.h"
#include "tui/input.h"

namespace orvik::monitor {

bool changesView(const Model& m, const Msg& msg) {
  if (std::holds_alternative<tickMsg>(msg)) return false;
  if (!m.filter.open || m.filter.query.size() < filterQueryLimit) return true;
  if (std::holds_alternative<tui::TypedTextMsg>(msg) || std::holds_alternative<tui::PasteMsg>(msg))
    return false;
  const auto* key = std::get_if<tui::KeyMsg>(&msg);
  return key == nullptr || tui::TypedCharacter(*key).empty();
}

}  // namespace orvik::monitor
