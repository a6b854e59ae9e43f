#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/text_cap.h"
#include "json/json.h"

namespace orvik {

namespace {

void capValue(JsonValue& value) {
  if (auto* s = std::get_if<std::string>(&value.v)) {
    if (s->size() > kMaxTextBytes) *s = CapText(*s);
  } else if (auto* a = std::get_if<JsonArray>(&value.v)) {
    for (JsonValue& item : *a) capValue(item);
  } else if (auto* o = std::get_if<JsonObject>(&value.v)) {
    CapDataTexts(*o);
  }
}

}  // namespace

void CapDataTexts(JsonObject& data) {
  // A key is part of the map's order: a long one is taken out and put back
  // cut, after the walk, so that the walk never meets it again. Two keys
  // alike in their first bytes become one.
  std::vector<JsonObject::node_type> longKeys;
  for (auto it = data.begin(); it != data.end();) {
    capValue(it->second);
    if (it->first.size() > kMaxTextBytes) {
      longKeys.push_back(data.extract(it++));
    } else {
      ++it;
    }
  }
  for (auto& node : longKeys) {
    node.key() = CapText(node.key());
    data.insert(std::move(node));
  }
}

}  // namespace orvik
