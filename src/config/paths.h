#pragma once
// Lexical path operations: no disk access, no symbolic links followed.

#include <string>
#include <string_view>

namespace orvik {

// Cleans a path: repeated and trailing separators, "." elements and ".."
// elements are removed lexically; "" becomes ".", a rooted ".." stays at "/".
std::string CleanPath(std::string_view path);

// Joins two paths with "/" and cleans the result.
std::string JoinPath(std::string_view a, std::string_view b);

}  // namespace orvik
