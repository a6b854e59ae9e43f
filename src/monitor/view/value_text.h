#pragma once
// A metric's value as the panels show it: compact, and in the failure colour
// when it is not finite, so that a run that diverged does not pass for a
// healthy one.

#include <string>

#include "monitor/view/palettes.h"

namespace orvik::monitor {

// compactFmt of v; "NaN", "+Inf" and "-Inf" in the failure colour.
std::string valueText(double v, Theme theme);

}  // namespace orvik::monitor
