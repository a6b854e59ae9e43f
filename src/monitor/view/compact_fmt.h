#pragma once
// The compact number format of chart labels, chart readouts and the metrics
// panel's latest values.

#include <string>

namespace orvik::monitor {

// Whole numbers below 1e15 print in full (20000, not 20.0k); fractional
// values from 1000 get a k, M or B suffix with one decimal; from 1e15 on
// every value takes the exponent form "1.8e308"; small ones keep four
// significant digits ("3.142", "0.000123", "1e-05"). A value that is not
// finite reads "NaN", "+Inf" or "-Inf".
std::string compactFmt(double v);

}  // namespace orvik::monitor
