#pragma once
// Finding a text in another without regard to letter case.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvik {

// The byte ranges [begin, end) of haystack where needle occurs, compared
// code point by code point in lower case (simple Unicode mappings), left to
// right and not overlapping. An empty needle occurs nowhere. Invalid bytes
// match only the same byte.
std::vector<std::pair<std::size_t, std::size_t>> FindFolded(std::string_view haystack,
                                                            std::string_view needle);

// Whether needle occurs in haystack, as FindFolded compares.
bool ContainsFolded(std::string_view haystack, std::string_view needle);

// A needle folded once, for looking for it in many texts.
class FoldedNeedle {
 public:
  explicit FoldedNeedle(std::string_view needle);
  // As FindFolded and ContainsFolded with this needle.
  std::vector<std::pair<std::size_t, std::size_t>> RangesIn(std::string_view haystack) const;
  bool FoundIn(std::string_view haystack) const;

 private:
  std::u32string want_;
};

}  // namespace orvik
