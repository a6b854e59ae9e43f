#pragma once
// The styling a run of SGR sequences leaves in force, counted from a reset,
// written as the one shortest sequence that sets it: "ESC[38;5;245m ESC[1m
// ESC[38;5;32m" leaves bold and colour 32, which is "ESC[1;38;5;32m".

#include <optional>
#include <string>
#include <string_view>

namespace orvik::tui {

// The parameters (between "ESC[" and "m") of the one sequence that sets what
// `sgrs`, a concatenation of SGR sequences applied after a reset, leaves in
// force; "" when that is no styling at all. None when a sequence holds
// something this does not model (a parameter it does not know, a colon form),
// so that the caller keeps the sequences as they are.
std::optional<std::string> CompactSgr(std::string_view sgrs);

}  // namespace orvik::tui
