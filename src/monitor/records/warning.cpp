/*
 * Keeps a pass's warning list distinct and capped; a warning already listed counts as present even
 * when full.
 */
#include "monitor/records/warning.h"

#include <algorithm>
#include <utility>

namespace orvik::monitor {

bool addDistinct(std::vector<Warning>& list, Warning w) {
  if (std::find(list.begin(), list.end(), w) != list.end()) return true;
  if (list.size() >= maxPassWarnings) return false;
  list.push_back(std::move(w));
  return true;
}

}  // namespace orvik::monitor
