// The compact one-line encoding of a data map, as the event table shows it.

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include "json/json.h"
#include "json/string_literal.h"

namespace orvik {

namespace {

// Writes the shortest round-trip digits of |d| in plain decimal notation.
// Fixed-format to_chars would print every integer digit of the binary value
// (1700000000123456768 instead of 1700000000123456800), so the digits come
// from the shortest scientific form and are placed around the decimal point.
void appendPlainDecimal(std::string& out, double d) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
  if (text.front() == '-') {
    out.push_back('-');
    text.remove_prefix(1);
  }
  const auto e = text.find('e');
  std::string digits;
  for (const char c : text.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  int exp = 0;
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                  exp);
  const int n = static_cast<int>(digits.size());
  if (exp < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exp - 1), '0');
    out += digits;
  } else if (exp + 1 >= n) {
    out += digits;
    out.append(static_cast<std::size_t>(exp + 1 - n), '0');
  } else {
    out.append(digits, 0, static_cast<std::size_t>(exp + 1));
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(exp + 1));
  }
}

void appendNumber(std::string& out, double d) {
  if (!std::isfinite(d)) {
    // JSON has no form for these; they are written as the writers that emit
    // them spell them, so the event table shows what the job wrote.
    out += std::isnan(d) ? "NaN" : d > 0 ? "Infinity" : "-Infinity";
    return;
  }
  const double mag = std::fabs(d);
  if (mag == 0 || (mag >= 1e-6 && mag < 1e21)) {
    appendPlainDecimal(out, d);
    return;
  }
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
  // to_chars writes at least two exponent digits (1e-07); keep only the
  // significant ones (1e-7).
  const auto e = text.find('e');
  out.append(text.substr(0, e + 2));  // mantissa, 'e' and the sign
  std::string_view digits = text.substr(e + 2);
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  out.append(digits);
}

void appendValue(std::string& out, const JsonValue& v);

void appendObject(std::string& out, const JsonObject& obj) {
  out.push_back('{');
  bool first = true;
  for (const auto& [key, value] : obj) {
    if (!first) out.push_back(',');
    first = false;
    AppendJSONString(out, key);
    out.push_back(':');
    appendValue(out, value);
  }
  out.push_back('}');
}

void appendValue(std::string& out, const JsonValue& v) {
  if (v.IsNull()) {
    out += "null";
  } else if (const bool* b = v.AsBool()) {
    out += *b ? "true" : "false";
  } else if (const double* d = v.AsNumber()) {
    appendNumber(out, *d);
  } else if (const std::string* s = v.AsString()) {
    AppendJSONString(out, *s);
  } else if (const JsonArray* a = v.AsArray()) {
    out.push_back('[');
    for (std::size_t i = 0; i < a->size(); ++i) {
      if (i > 0) out.push_back(',');
      appendValue(out, (*a)[i]);
    }
    out.push_back(']');
  } else if (const JsonObject* o = v.AsObject()) {
    appendObject(out, *o);
  }
}

}  // namespace

std::string CompactJSON(const JsonObject& data) {
  if (data.empty()) return "";
  std::string out;
  appendObject(out, data);
  return out;
}

}  // namespace orvik
