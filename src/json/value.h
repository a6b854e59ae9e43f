#pragma once
// The decoded JSON value: null, flag, 64-bit float (every JSON number), text,
// list, or object. Objects keep their keys sorted (byte order), which is also
// the order the compact encoder writes them in.

#include <cstddef>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace orvik {

struct JsonValue;
using JsonArray = std::vector<JsonValue>;
using JsonObject = std::map<std::string, JsonValue, std::less<>>;

struct JsonValue {
  std::variant<std::nullptr_t, bool, double, std::string, JsonArray, JsonObject> v{nullptr};

  JsonValue() = default;
  JsonValue(std::nullptr_t) {}                     // NOLINT
  JsonValue(bool b) : v(b) {}                      // NOLINT
  JsonValue(double d) : v(d) {}                    // NOLINT
  JsonValue(int i) : v(static_cast<double>(i)) {}  // NOLINT
  JsonValue(std::string s) : v(std::move(s)) {}    // NOLINT
  JsonValue(const char* s) : v(std::string(s)) {}  // NOLINT
  JsonValue(JsonArray a) : v(std::move(a)) {}      // NOLINT
  JsonValue(JsonObject o) : v(std::move(o)) {}     // NOLINT

  bool IsNull() const { return std::holds_alternative<std::nullptr_t>(v); }
  const bool* AsBool() const { return std::get_if<bool>(&v); }
  const double* AsNumber() const { return std::get_if<double>(&v); }
  const std::string* AsString() const { return std::get_if<std::string>(&v); }
  const JsonArray* AsArray() const { return std::get_if<JsonArray>(&v); }
  const JsonObject* AsObject() const { return std::get_if<JsonObject>(&v); }

  friend bool operator==(const JsonValue&, const JsonValue&) = default;
};

}  // namespace orvik
