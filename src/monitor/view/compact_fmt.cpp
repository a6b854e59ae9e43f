#include "monitor/view/compact_fmt.h"

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace orvik::monitor {

namespace {

// Huge values print hundreds of digits in "%.1f", so size the buffer first.
std::string printed(const char* format, double v) {
  const int n = std::snprintf(nullptr, 0, format, v);
  if (n <= 0) return "";
  std::string out(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), format, v);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// "1.8e308": one decimal like the suffixed forms, the exponent without its
// sign when positive and without leading zeros, so a label stays short.
std::string exponentForm(double v) {
  std::string out = printed("%.1e", v);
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
  const double mag = std::fabs(v);
  // Below 1e15 every whole double fits an int64 exactly, so the cast is safe.
  if (v == std::trunc(v) && mag < 1e15) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%" PRId64, static_cast<std::int64_t>(v));
    return buf;
  }
  // Past this the suffixed form grows a digit per power of ten, up to 300.
  if (mag >= 1e15) return exponentForm(v);
  if (mag >= 1e9) return printed("%.1fB", v / 1e9);
  if (mag >= 1e6) return printed("%.1fM", v / 1e6);
  if (mag >= 1000) return printed("%.1fk", v / 1000);
  // %g with four significant digits is exactly the wanted form: trailing
  // zeros dropped, exponent notation outside 1e-4 .. 1e4.
  return printed("%.4g", v);
}

}  // namespace orvik::monitor
