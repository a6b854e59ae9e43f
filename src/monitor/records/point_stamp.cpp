#include "monitor/records/point_stamp.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace orvik::monitor {

StageRef::StageRef(std::string_view text)
    : IntrusiveRef<StageLabel>(
          text.empty() ? IntrusiveRef<StageLabel>()
                       : IntrusiveRef<StageLabel>::Adopt(new StageLabel(std::string(text)))) {}

const std::string& StageRef::text() const {
  static const std::string empty;
  return get() != nullptr ? get()->text() : empty;
}

StampRef PointStamp::Make(std::int64_t seq, std::string_view eventID, std::string_view at,
                          StageRef stage) {
  // Texts longer than 4 GiB cannot come out of a database row or a mirror
  // line the readers accept; they are cut rather than wrapped.
  const auto idLen = static_cast<std::uint32_t>(std::min<std::size_t>(eventID.size(), UINT32_MAX));
  const auto atLen = static_cast<std::uint32_t>(std::min<std::size_t>(at.size(), UINT32_MAX));
  void* mem = ::operator new(sizeof(PointStamp) + idLen + atLen);
  auto* stamp = new (mem) PointStamp(seq, idLen, atLen, std::move(stage));
  char* text = reinterpret_cast<char*>(stamp + 1);
  std::memcpy(text, eventID.data(), idLen);
  std::memcpy(text + idLen, at.data(), atLen);
  return StampRef::Adopt(stamp);
}

void PointStamp::destroy(const PointStamp* stamp) {
  stamp->~PointStamp();
  ::operator delete(const_cast<PointStamp*>(stamp));
}

}  // namespace orvik::monitor
