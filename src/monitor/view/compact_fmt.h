#pragma once
// The compact number format of chart labels, chart readouts and the metrics
// panel's latest values.

#include <string>

namespace orvik::monitor {

// Whole numbers print in full (20000, not 20.0k); large fractional values get
// a k, M or B suffix with one decimal; small ones keep four significant
// digits ("3.142", "0.000123", "1e-05"). v must be finite.
std::string compactFmt(double v);

}  // namespace orvik::monitor
