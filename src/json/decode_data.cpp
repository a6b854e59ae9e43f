/*
 * Turns an event's data text into a map; the free function builds a one-off decoder, while the
 * member reuses its parser.
 */
#include <string_view>
#include <utility>

#include "json/json.h"

namespace orvik {

std::pair<JsonObject, bool> decodeData(std::string_view raw) {
  JSONDecoder decoder;
  return decoder.DecodeData(raw);
}

std::pair<JsonObject, bool> JSONDecoder::DecodeData(std::string_view raw) {
  if (raw.empty()) return {JsonObject{}, true};
  auto decoded = Decode(raw, NonFiniteWords::numbers);
  // Invalid text, and any top-level value other than an object or null, gives an empty map and not
  // ok.
  if (!decoded) return {JsonObject{}, false};
  if (decoded->IsNull()) return {JsonObject{}, true};
  if (auto* obj = std::get_if<JsonObject>(&decoded->v)) return {std::move(*obj), true};
  return {JsonObject{}, false};
}

}  // namespace orvik
