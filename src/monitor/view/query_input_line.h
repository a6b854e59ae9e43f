#pragma once
// The one-line inputs of typed queries (the job filter, the lower pane's
// search).

#include <string>
#include <string_view>

namespace orvik::monitor {

// "/" and the typed text, with a cursor while the input is open (bold) and
// faint once it is closed; cut from the left so that its end stays in view;
// innerW wide.
std::string queryInputLine(std::string_view query, bool open, int innerW);

}  // namespace orvik::monitor
