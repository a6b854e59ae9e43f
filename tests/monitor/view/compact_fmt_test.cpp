#include "monitor/view/compact_fmt.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace orvik::monitor
