/*
 * Picks the departed jobs that fall outside the keep most recently charted, ranking them by their
 * stamps in chartedAt.
 */
#include "monitor/model/retention_stamps.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace orvik::monitor {

std::unordered_set<std::string> RetentionStamps::beyondNewest(
    const std::unordered_set<std::string>& departed, std::size_t keep) const {
  // When keep covers every departed job, none is dropped.
  if (departed.size() <= keep) return {};
  std::vector<std::pair<std::uint64_t, std::string>> order;
  order.reserve(departed.size());
  for (const std::string& id : departed) {
    const auto it = chartedAt.find(id);
    // A job never stamped ranks as 0, behind every stamped one.
    order.emplace_back(it == chartedAt.end() ? 0 : it->second, id);
  }
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    // Newest stamp first, ties broken by id so the choice does not depend on set order. Example:
    // keep 1, stamps a 5, b 5, c 2: the order is a, b, c, and b and c are dropped.
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  std::unordered_set<std::string> out;
  for (std::size_t i = keep; i < order.size(); ++i) out.insert(std::move(order[i].second));
  return out;
}

}  // namespace orvik::monitor
