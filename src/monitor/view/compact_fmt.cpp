#include "monitor/view/compact_fmt.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace orvik::monitor {

namespace {

// v as printf writes it with this precision ("%.1f", "%.1e", "%.4g"), then
// the suffix. Labels are formatted many times a frame: to_chars writes the
// same characters as printf without its parsing and locale. Every form that
// reaches here is short: the fixed ones are below 1e6 after scaling.
std::string printed(double v, std::chars_format form, int precision, std::string_view suffix = {}) {
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, form, precision);
  if (ec != std::errc()) return "";
  std::string out(buf, end);
  out += suffix;
  return out;
}

// "1.8e308": one decimal like the suffixed forms, the exponent without its
// sign when positive and without leading zeros, so a label stays short.
std::string exponentForm(double v) {
  std::string out = printed(v, std::chars_format::scientific, 1);
  const std::size_t e = out.find('e');
  if (e == std::string::npos) return out;
  std::size_t digits = e + 1;
  std::string sign;
  if (digits < out.size() && (out[digits] == '+' || out[digits] == '-')) {
    if (out[digits] == '-') sign = "-";
    ++digits;
  }
  while (digits + 1 < out.size() && out[digits] == '0') ++digits;
  return out.substr(0, e + 1) + sign + out.substr(digits);
}

}  // namespace

std::string compactFmt(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  const double mag = std::fabs(v);
  // Below 1e15 every whole double fits an int64 exactly, so the cast is safe.
  if (v == std::trunc(v) && mag < 1e15) {
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(v));
    return std::string(buf, ec == std::errc() ? end : buf);
  }
  // Past this the suffixed form grows a digit per power of ten, up to 300.
  if (mag >= 1e15) return exponentForm(v);
  if (mag >= 1e9) return printed(v / 1e9, std::chars_format::fixed, 1, "B");
  if (mag >= 1e6) return printed(v / 1e6, std::chars_format::fixed, 1, "M");
  if (mag >= 1000) return printed(v / 1000, std::chars_format::fixed, 1, "k");
  // %g with four significant digits is exactly the wanted form: trailing
  // zeros dropped, exponent notation outside 1e-4 .. 1e4.
  return printed(v, std::chars_format::general, 4);
}

}  // namespace orvik::monitor
