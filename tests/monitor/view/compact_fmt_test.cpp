#include "monitor/view/compact_fmt.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace orvik::monitor {
namespace {

struct FmtCase {
  double v;
  const char* want;
};

class CompactFmtTable : public ::testing::TestWithParam<FmtCase> {};

TEST_P(CompactFmtTable, Formats) {
  EXPECT_EQ(compactFmt(GetParam().v), GetParam().want) << "value " << GetParam().v;
}

INSTANTIATE_TEST_SUITE_P(
    Examples, CompactFmtTable,
    ::testing::Values(
        // Whole numbers print in full, whatever their size below 1e15.
        FmtCase{1500, "1500"}, FmtCase{20000, "20000"}, FmtCase{0, "0"}, FmtCase{-42, "-42"},
        FmtCase{999999999999999, "999999999999999"},
        // Fractional values get a suffix from 1000 upwards.
        FmtCase{1500.5, "1.5k"}, FmtCase{999999.5, "1000.0k"}, FmtCase{-1500.5, "-1.5k"},
        FmtCase{2500000.25, "2.5M"}, FmtCase{3.5e9 + 0.5, "3.5B"},
        // From 1e15 on, whole or not: exponent form, never
        // hundreds of digits.
        FmtCase{1e15, "1.0e15"}, FmtCase{-1e15, "-1.0e15"},
        FmtCase{999999999999999.9, "1000000.0B"}, FmtCase{1.7976931348623157e308, "1.8e308"},
        FmtCase{-1.7976931348623157e308, "-1.8e308"}, FmtCase{9.96e20, "1.0e21"},
        // Small values: four significant digits.
        FmtCase{-0.25, "-0.25"}, FmtCase{0.00001, "1e-05"}, FmtCase{0.000123, "0.000123"},
        FmtCase{3.14159, "3.142"}, FmtCase{0.5, "0.5"}, FmtCase{999.95, "1000"},
        FmtCase{-0.00001, "-1e-05"}));

// The forms are printf's: "%" PRId64, "%.1f" with a suffix, "%.1e" with its
// exponent shortened, "%.4g". Values of every magnitude and sign, near the
// bounds between the forms and at rounding ties, match them.
std::string printfForm(double v) {
  auto printed = [](const char* format, double x) {
    char buf[512];
    std::snprintf(buf, sizeof buf, format, x);
    return std::string(buf);
  };
  const double mag = std::fabs(v);
  if (v == std::trunc(v) && mag < 1e15) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%" PRId64, static_cast<std::int64_t>(v));
    return buf;
  }
  if (mag >= 1e15) {
    std::string out = printed("%.1e", v);
    const std::size_t e = out.find('e');
    std::size_t digits = e + 1;
    std::string sign = out[digits] == '-' ? "-" : "";
    ++digits;
    while (digits + 1 < out.size() && out[digits] == '0') ++digits;
    return out.substr(0, e + 1) + sign + out.substr(digits);
  }
  if (mag >= 1e9) return printed("%.1f", v / 1e9) + "B";
  if (mag >= 1e6) return printed("%.1f", v / 1e6) + "M";
  if (mag >= 1000) return printed("%.1f", v / 1000) + "k";
  return printed("%.4g", v);
}

TEST(CompactFmt, WritesWhatPrintfWrites) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> mantissa(1, 10);
  std::uniform_int_distribution<int> exponent(-320, 308);
  std::uniform_int_distribution<int> near(-8, 20);
  for (int i = 0; i < 200000; ++i) {
    const double sign = rng() % 2 ? -1 : 1;
    double v = 0;
    switch (rng() % 4) {
      case 0:  // any magnitude
        v = mantissa(rng) * std::pow(10.0, exponent(rng));
        break;
      case 1:  // the magnitudes labels take
        v = mantissa(rng) * std::pow(10.0, near(rng));
        break;
      case 2:  // few digits: ties of the rounding, the bounds between forms
        v = std::round(mantissa(rng) * 1000) / 1000 * std::pow(10.0, near(rng));
        break;
      default:  // whole numbers
        v = std::round(mantissa(rng) * std::pow(10.0, near(rng)));
        break;
    }
    v *= sign;
    if (!std::isfinite(v)) continue;
    ASSERT_EQ(compactFmt(v), printfForm(v)) << "value " << v;
  }
}

}  // namespace
}  // namespace orvik::monitor
