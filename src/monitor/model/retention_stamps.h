#pragma once
// When each job with data was last charted (fetched for as the selected or a
// pinned job), on the model's own count of passes. Decides which jobs that
// left the list keep their data (retention.h).

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace orvik::monitor {

struct RetentionStamps {
  std::unordered_map<std::string, std::uint64_t> chartedAt;
  // The passes counted so far; the stamp of the latest.
  std::uint64_t pass = 0;

  // The jobs of `departed` beyond the `keep` most recently charted: the
  // newest stamps are kept, a job never stamped goes first, and jobs of one
  // pass go by id, so the choice does not depend on hash order.
  std::unordered_set<std::string> beyondNewest(const std::unordered_set<std::string>& departed,
                                               std::size_t keep) const;
};

}  // namespace orvik::monitor
