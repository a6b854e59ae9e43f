#pragma once
// Two pieces of work measured side by side: each iteration runs both, in
// alternating order, each timed by the thread's own CPU clock. The ratio of
// their times is taken per iteration and its median reported, so load that
// comes and goes on a shared machine weighs on both alike.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "base/cpu_time.h"

namespace orvik::bench {

inline double threadCPUNanos() {
  return static_cast<double>(ThreadCPUTime().count());
}

inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline void nothing() {}

// Reports the counters "ratio" (median of a ÷ b), "a_ms" and "b_ms" (medians).
// beforeA and beforeB run untimed right before their side, to prepare what
// it reads.
template <class A, class B, class BeforeA = void (*)(), class BeforeB = void (*)()>
void RunPaired(benchmark::State& state, A&& a, B&& b, BeforeA&& beforeA = nothing,
               BeforeB&& beforeB = nothing) {
  std::vector<double> ta, tb, ratios;
  bool aFirst = true;
  for (auto _ : state) {
    double da = 0, db = 0;
    for (int k = 0; k < 2; ++k) {
      const bool runA = (k == 0) == aFirst;
      if (runA) {
        beforeA();
      } else {
        beforeB();
      }
      const double t0 = threadCPUNanos();
      if (runA) {
        a();
      } else {
        b();
      }
      const double t1 = threadCPUNanos();
      (runA ? da : db) = t1 - t0;
    }
    aFirst = !aFirst;
    ta.push_back(da);
    tb.push_back(db);
    if (db > 0) ratios.push_back(da / db);
  }
  state.counters["ratio"] = median(ratios);
  state.counters["a_ms"] = median(ta) / 1e6;
  state.counters["b_ms"] = median(tb) / 1e6;
}

}  // namespace orvik::bench
