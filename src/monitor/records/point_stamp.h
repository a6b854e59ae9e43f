#pragma once
// What the points of one event share, stored once: its stamp (sequence
// number, id, creation time) and its stage label. The model keeps tens of
// thousands of points per series, so both are small immutable objects that
// count their own references instead of sitting behind a shared_ptr.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace orvik::monitor {

// An owning reference to an immutable object that counts its references
// itself. T grants this template friendship, holds the count in a member
// `refs_` that starts at 1, and frees itself in a static `destroy`.
template <class T>
class IntrusiveRef {
 public:
  IntrusiveRef() = default;
  IntrusiveRef(const IntrusiveRef& other) noexcept : p_(other.p_) { retain(); }
  IntrusiveRef(IntrusiveRef&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  IntrusiveRef& operator=(IntrusiveRef other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~IntrusiveRef() { release(); }

  // Takes over the one reference a newly made object starts with.
  static IntrusiveRef Adopt(const T* fresh) {
    IntrusiveRef r;
    r.p_ = fresh;
    return r;
  }

  const T* get() const { return p_; }
  const T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  void retain() const {
    if (p_ != nullptr) p_->refs_.fetch_add(1, std::memory_order_relaxed);
  }
  void release() {
    if (p_ != nullptr && p_->refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) T::destroy(p_);
    p_ = nullptr;
  }

  const T* p_ = nullptr;
};

// A stage label, shared by the points of consecutive events that carry the
// same one: a series rarely changes stage, so neighbouring points can compare
// their stages by address before they compare texts.
class StageLabel {
 public:
  const std::string& text() const { return text_; }

 private:
  friend class IntrusiveRef<StageLabel>;
  friend class StageRef;
  explicit StageLabel(std::string text) : text_(std::move(text)) {}
  static void destroy(const StageLabel* label) { delete label; }

  mutable std::atomic<std::uint32_t> refs_{1};
  std::string text_;
};

// A reference to the label of a stage text; the empty text needs no label.
class StageRef : public IntrusiveRef<StageLabel> {
 public:
  StageRef() = default;
  explicit StageRef(std::string_view text);
  const std::string& text() const;
};

class PointStamp;
using StampRef = IntrusiveRef<PointStamp>;

// What all points of one event share: its sequence number, id, creation time
// and stage, in one allocation (a small header followed by the two texts).
class PointStamp {
 public:
  static StampRef Make(std::int64_t seq, std::string_view eventID, std::string_view at,
                       StageRef stage);

  std::int64_t Seq() const { return seq_; }
  std::string_view EventID() const { return {chars(), idLen_}; }
  std::string_view At() const { return {chars() + idLen_, atLen_}; }
  const StageRef& Stage() const { return stage_; }

  PointStamp(const PointStamp&) = delete;
  PointStamp& operator=(const PointStamp&) = delete;

 private:
  friend class IntrusiveRef<PointStamp>;
  PointStamp(std::int64_t seq, std::uint32_t idLen, std::uint32_t atLen, StageRef stage)
      : idLen_(idLen), atLen_(atLen), seq_(seq), stage_(std::move(stage)) {}
  ~PointStamp() = default;
  static void destroy(const PointStamp* stamp);
  const char* chars() const { return reinterpret_cast<const char*>(this + 1); }

  mutable std::atomic<std::uint32_t> refs_{1};
  std::uint32_t idLen_;
  std::uint32_t atLen_;
  std::int64_t seq_;
  StageRef stage_;
};

}  // namespace orvik::monitor
