#pragma once
// The layout of a WAL database's two companion files, as SQLite documents
// it, in one place: the "-wal" log (a header, then frames, each a header and
// one page; numbers big-endian) and the "-shm" index (a header in two
// copies, then the checkpoint record, then hash tables; numbers in the
// machine's own byte order, since only processes of one machine share it).
// The names in the comments are SQLite's own field names.

#include <cstddef>
#include <cstdint>

namespace orvik {

// The "-wal" log's header.
inline constexpr std::size_t WalHeaderBytes = 32;
inline constexpr std::size_t WalMagicAt = 0;     // 0x377f0682 or 0x377f0683 (checksum order)
inline constexpr std::size_t WalPageSizeAt = 8;  // the page size, 65536 written as is
inline constexpr std::size_t WalSaltAt = 16;     // aSalt[2]: 8 bytes, new on every restart
inline constexpr std::uint32_t WalMagicLittle = 0x377f0682;
inline constexpr std::uint32_t WalMagicBig = 0x377f0683;

// A frame's header, before the page it carries.
inline constexpr std::size_t WalFrameHeaderBytes = 24;
inline constexpr std::size_t WalFramePageAt = 0;    // the page number the frame rewrites
inline constexpr std::size_t WalFrameCommitAt = 4;  // the file's size in pages on a commit, else 0
inline constexpr std::size_t WalFrameSaltAt = 8;    // the log's aSalt[2] when the frame was written
// Bytes 16..23 hold the running checksum (aCksum) up to this frame.

// The "-shm" index is mapped in regions of this size (WALINDEX_PGSZ); the
// first region holds the header and the checkpoint record.
inline constexpr std::size_t IndexRegionBytes = 32768;

// The index header: 48 bytes, written twice (at 0 and at 48). A writer
// writes the second copy, then the first; a reader reads the first, then the
// second, with a memory barrier between, and trusts them only when equal
// and when aCksum matches: then it did not catch a writer half-way.
inline constexpr std::size_t IndexHeaderBytes = 48;
inline constexpr std::size_t IndexHeaderWords = IndexHeaderBytes / 4;
inline constexpr std::size_t IndexVersionAt = 0;     // iVersion, IndexVersion
inline constexpr std::size_t IndexChangeAt = 8;      // iChange: bumped by every commit
inline constexpr std::size_t IndexIsInitAt = 12;     // isInit: 1 once the header is valid
inline constexpr std::size_t IndexPageSizeAt = 14;   // szPage, 16 bits: see IndexPageSize
inline constexpr std::size_t IndexLastFrameAt = 16;  // mxFrame: the last committed frame
inline constexpr std::size_t IndexSaltAt = 32;       // aSalt[2], a copy of the log header's
inline constexpr std::size_t IndexChecksumAt = 40;   // aCksum[2] over the 40 bytes before it
inline constexpr std::uint32_t IndexVersion = 3007000;

// After the two copies: the checkpoint record (WalCkptInfo), whose first
// word nBackfill counts the frames already copied into the database file.
inline constexpr std::size_t IndexBackfillAt = 2 * IndexHeaderBytes;

// The page size as the index header stores it in 16 bits: 65536 is written
// as 1. 0 for a value that is no page size.
inline std::uint32_t IndexPageSize(std::uint16_t stored) {
  const std::uint32_t size = (stored & 0xfe00u) + ((stored & 0x0001u) << 16);
  return size >= 512 && size <= 65536 && (size & (size - 1)) == 0 ? size : 0;
}

// Where frame index (from 0) of a log of pages of pageSize bytes begins.
inline std::int64_t WalFrameOffset(std::uint32_t index, std::uint32_t pageSize) {
  return static_cast<std::int64_t>(WalHeaderBytes) +
         static_cast<std::int64_t>(index) *
             (static_cast<std::int64_t>(WalFrameHeaderBytes) + pageSize);
}

// A big-endian number of the log.
inline std::uint32_t WalNumber(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

}  // namespace orvik
