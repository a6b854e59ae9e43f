#pragma once
// Appending to a list that keeps only its newest entries.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <vector>

namespace orvik::monitor {

// Appends `more` to `list` and keeps only its newest `limit` entries. A list
// that would pass the limit is rebuilt at exactly the limit, so a full list
// carries no spare capacity however often it is appended to.
template <class T, class Source>
void appendCapped(std::vector<T>& list, Source&& more, std::int64_t limit) {
  const auto cap = static_cast<std::size_t>(std::max<std::int64_t>(limit, 0));
  auto from = more.begin();
  if (more.size() > cap) from += static_cast<std::ptrdiff_t>(more.size() - cap);
  const auto incoming = static_cast<std::size_t>(more.end() - from);
  auto take = [&](auto first, auto last) {
    if constexpr (std::is_rvalue_reference_v<Source&&>) {
      list.insert(list.end(), std::make_move_iterator(first), std::make_move_iterator(last));
    } else {
      list.insert(list.end(), first, last);
    }
  };
  if (list.size() + incoming <= cap) {
    if (list.capacity() < list.size() + incoming) {
      list.reserve(std::min(cap, std::max(list.size() + incoming, 2 * list.capacity())));
    }
    take(from, more.end());
    return;
  }
  const std::size_t keepOld = cap - incoming;
  std::vector<T> next;
  next.reserve(cap);
  next.insert(next.end(),
              std::make_move_iterator(list.end() - static_cast<std::ptrdiff_t>(keepOld)),
              std::make_move_iterator(list.end()));
  list.swap(next);
  take(from, more.end());
}

}  // namespace orvik::monitor
