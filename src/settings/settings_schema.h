#pragma once
// The names the settings file uses for the preferences' choices, shared by
// reading and writing it. Each list is in the order of its enum.

#include <array>
#include <string_view>

namespace orvik::settings {

inline constexpr std::array<std::string_view, 3> themeNames = {"auto", "dark", "light"};
inline constexpr std::array<std::string_view, 3> chartHeightNames = {"grid", "tall", "taller"};
inline constexpr std::array<std::string_view, 3> xAxisNames = {"step", "time", "clock"};
// The running-average weight of each smoothing level.
inline constexpr std::array<double, 3> smoothingValues = {0, 0.6, 0.9};

// The top-level list of homes to watch.
inline constexpr std::string_view homesKey = "homes";

// The table that holds the charts' keys.
inline constexpr std::string_view chartsTable = "charts";

}  // namespace orvik::settings
