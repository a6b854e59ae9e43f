#pragma once
// Reproducible randomness: the same seed gives the same demo on every
// machine, because only the engine's raw output is used.

#include <cstdint>
#include <random>
#include <string>

namespace orvik::demo {

class DemoRandom {
 public:
  explicit DemoRandom(std::uint64_t seed) : engine_(seed) {}

  // Uniform in [0, 1).
  double Uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
  // Roughly normal with mean 0 and deviation 1 (sum of uniforms).
  double Noise() {
    double sum = 0;
    for (int i = 0; i < 12; ++i) sum += Uniform();
    return sum - 6.0;
  }
  // An integer in [lo, hi].
  std::int64_t Between(std::int64_t lo, std::int64_t hi) {
    return lo + static_cast<std::int64_t>(Uniform() * static_cast<double>(hi - lo + 1));
  }
  // n lower-case hexadecimal digits.
  std::string Hex(int n) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < n; ++i) out.push_back(digits[engine_() & 15]);
    return out;
  }

 private:
  std::mt19937_64 engine_;
};

}  // namespace orvik::demo
