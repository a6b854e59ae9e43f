#pragma once
// Wakes a thread waiting in poll() from any other thread (an eventfd).

namespace orvik::tui {

class Waker {
 public:
  Waker();
  ~Waker();
  Waker(const Waker&) = delete;
  Waker& operator=(const Waker&) = delete;

  bool ok() const { return fd_ >= 0; }
  // Readable after Wake until Clear.
  int fd() const { return fd_; }
  void Wake();
  void Clear();

 private:
  int fd_;
};

}  // namespace orvik::tui
