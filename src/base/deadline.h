#pragma once
// The point in time by which a read must be done. Shared by whoever asks for
// a read (the model) and whoever carries it out (the data sources), so it
// lives below both.

#include <chrono>

namespace orvik {

using Deadline = std::chrono::steady_clock::time_point;
inline constexpr Deadline NoDeadline = Deadline::max();

}  // namespace orvik
