#pragma once
// The layout of a write-ahead log file as SQLite documents it: a header,
// then frames, each a header and one page. Numbers in it are big-endian.

#include <cstddef>
#include <cstdint>

namespace orvik {

inline constexpr std::size_t WalHeaderBytes = 32;
inline constexpr std::size_t WalFrameHeaderBytes = 24;

inline std::uint32_t WalNumber(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

}  // namespace orvik
