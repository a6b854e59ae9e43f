#pragma once
// The CPU time the calling thread has used: what a budget of work is
// measured in, since time spent waiting for a busy core is not work done.

#include <time.h>

#include <chrono>

namespace orvik {

inline std::chrono::nanoseconds ThreadCPUTime() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

}  // namespace orvik
