#include "state/page_watch.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "state/wal_format.h"

namespace orvik {

namespace {

constexpr auto logHeadBytes = static_cast<std::int64_t>(WalHeaderBytes);
constexpr auto frameHeadBytes = static_cast<std::int64_t>(WalFrameHeaderBytes);
constexpr int indexHeaderWords = static_cast<int>(IndexHeaderWords);
// Frames looked at in one transaction; past that many, "changed".
constexpr std::uint32_t maxFramesRead = 16384;
constexpr std::size_t maxNotedReads = 1 << 20;

void sortUnique(std::vector<std::uint32_t>& pages) {
  std::sort(pages.begin(), pages.end());
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
}

// database is the file whose index region is mapped: its barrier is the one
// SQLite's own readers put between the two copies.
bool readHeaderOnce(sqlite3_file* database, const volatile std::uint32_t* region,
                    std::uint32_t (&out)[indexHeaderWords]) {
  std::uint32_t second[indexHeaderWords];
  for (int i = 0; i < indexHeaderWords; ++i) out[i] = region[i];
  database->pMethods->xShmBarrier(database);
  for (int i = 0; i < indexHeaderWords; ++i) second[i] = region[indexHeaderWords + i];
  if (std::memcmp(out, second, sizeof second) != 0) return false;
  // aCksum: over the first ten words, in the machine's byte order.
  std::uint32_t s1 = 0, s2 = 0;
  for (int i = 0; i < 10; i += 2) {
    s1 += out[i] + s2;
    s2 += out[i + 1] + s1;
  }
  return s1 == out[10] && s2 == out[11];
}

// Frames whose headers one read of the log takes, within bytesPerRead: a
// read per frame costs a call into the kernel each, where a few frames'
// worth of bytes cost little.
constexpr std::uint32_t framesPerRead = 16;
constexpr std::size_t bytesPerRead = 256 * 1024;

// The pages that frames (from, to] of the log wrote, sorted; nullopt when a
// frame cannot be read or carries another salt than the log's.
std::optional<std::vector<std::uint32_t>> pagesWritten(sqlite3_file* log,
                                                       const std::array<unsigned char, 8>& salt,
                                                       std::uint32_t pageSize, std::uint32_t from,
                                                       std::uint32_t to) {
  if (to - from > maxFramesRead) return std::nullopt;
  std::vector<std::uint32_t> pages;
  pages.reserve(to - from);
  const std::size_t frameBytes = WalFrameHeaderBytes + pageSize;
  constexpr std::size_t headBytes = WalFrameSaltAt + 8;
  const auto perRead = static_cast<std::uint32_t>(
      std::clamp<std::size_t>(bytesPerRead / frameBytes, 1, framesPerRead));
  std::vector<unsigned char> buffer;
  for (std::uint32_t i = from; i < to;) {
    const std::uint32_t frames = std::min(perRead, to - i);
    // From the first frame's header to the end of the last one's salt.
    const std::size_t bytes = (frames - 1) * frameBytes + headBytes;
    buffer.resize(bytes);
    if (log->pMethods->xRead(log, buffer.data(), static_cast<int>(bytes),
                             WalFrameOffset(i, pageSize)) != SQLITE_OK) {
      return std::nullopt;
    }
    for (std::uint32_t f = 0; f < frames; ++f) {
      const unsigned char* header = buffer.data() + f * frameBytes;
      if (std::memcmp(header + WalFrameSaltAt, salt.data(), salt.size()) != 0) return std::nullopt;
      pages.push_back(WalNumber(header + WalFramePageAt));
    }
    i += frames;
  }
  sortUnique(pages);
  return pages;
}

// Whether two sorted lists share a page.
bool meet(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  auto i = a.begin();
  auto j = b.begin();
  while (i != a.end() && j != b.end()) {
    if (*i == *j) return true;
    if (*i < *j) {
      ++i;
    } else {
      ++j;
    }
  }
  return false;
}

}  // namespace

std::optional<PageWatch::LogState> PageWatch::readLog(sqlite3* db) {
  sqlite3_file* database = DatabaseFileOf(db);
  const volatile void* region = MappedIndex(database);
  if (region == nullptr) return std::nullopt;
  std::uint32_t words[indexHeaderWords];
  // A writer rewrites the header in a moment; a few tries see it whole.
  bool whole = false;
  for (int attempt = 0; attempt < 4 && !whole; ++attempt) {
    whole = readHeaderOnce(database, static_cast<const volatile std::uint32_t*>(region), words);
  }
  if (!whole || words[IndexVersionAt / 4] != IndexVersion) return std::nullopt;
  unsigned char bytes[sizeof words];
  std::memcpy(bytes, words, sizeof words);
  if (bytes[IndexIsInitAt] != 1) return std::nullopt;
  std::uint16_t size = 0;
  std::memcpy(&size, bytes + IndexPageSizeAt, sizeof size);
  LogState h;
  h.pageSize = IndexPageSize(size);
  if (h.pageSize == 0) return std::nullopt;
  h.lastFrame = words[IndexLastFrameAt / 4];
  std::memcpy(h.salt.data(), bytes + IndexSaltAt, h.salt.size());
  return h;
}

void PageWatch::Before(sqlite3* db) {
  before_ = readLog(db);
}

bool PageWatch::Unchanged(sqlite3* db) {
  const bool wasKept = kept_;
  kept_ = false;
  const std::optional<LogState> before = std::move(before_);
  before_.reset();
  const std::optional<LogState> now = readLog(db);
  sqlite3_file* log = LogFileOf(db);
  since_.reset();
  if (!now || log == nullptr) {
    logKnown_ = false;
    return false;
  }
  const bool sameLog = logKnown_ && now->salt == log_.salt && now->pageSize == log_.pageSize &&
                       now->lastFrame >= log_.lastFrame;
  // After the log started over, every frame in it is counted for the next
  // transaction; what was written before the start is not known.
  std::optional<std::vector<std::uint32_t>> written;
  try {
    written =
        pagesWritten(log, now->salt, now->pageSize, sameLog ? log_.lastFrame : 0, now->lastFrame);
  } catch (const std::bad_alloc&) {
    written.reset();
  }
  // The log ended at the same frame before the transaction began and after
  // its first statement, so its snapshot ends there: no frame counted now
  // lies past it.
  const bool exact = before && before->salt == now->salt && before->lastFrame == now->lastFrame;
  if (!written) {
    // What the frames wrote is not known; but where this snapshot ends is,
    // when it is exact, and the read made in it counts from there: so a
    // log grown past what one call looks at is not "changed" for ever.
    logKnown_ = exact;
    log_ = *now;
    lastWritten_.clear();
    return false;
  }
  const bool same = wasKept && sameLog && !meet(pages_, lastWritten_) && !meet(pages_, *written);
  if (sameLog) {
    try {
      std::vector<std::uint32_t> since = lastWritten_;
      since.insert(since.end(), written->begin(), written->end());
      sortUnique(since);
      since_ = std::move(since);
    } catch (const std::bad_alloc&) {
      since_.reset();
    }
  }
  logKnown_ = true;
  log_ = *now;
  lastWritten_ = exact ? std::vector<std::uint32_t>{} : std::move(*written);
  kept_ = same;
  return same;
}

bool PageWatch::Unwritten(const std::vector<std::uint32_t>& pages) const {
  return since_ && !meet(pages, *since_);
}

PageWatch::Noting::Noting(PageWatch& watch, sqlite3* db) : watch_(watch), db_(db) {
  watch_.kept_ = false;
  watch_.notes_.reads.clear();
  watch_.notes_.lost = false;
  watch_.also_.clear();
  sqlite3_file* f = DatabaseFileOf(db);
  if (f == nullptr) return;
  // Every page not in use leaves the cache, so none is taken from it unseen.
  sqlite3_db_release_memory(db);
  if (NoteReads(f, &watch_.notes_)) file_ = f;
}

PageWatch::Noting::~Noting() {
  if (file_ != nullptr) NoteReads(file_, nullptr);
}

std::size_t PageWatch::Noting::Mark() {
  if (file_ != nullptr) sqlite3_db_release_memory(db_);
  return watch_.notes_.reads.size();
}

std::optional<std::vector<std::uint32_t>> PageWatch::Noting::PagesSince(std::size_t mark) const {
  if (file_ == nullptr) return std::nullopt;
  return pagesOf(mark, watch_.notes_.reads.size());
}

void PageWatch::Noting::Also(const std::vector<std::uint32_t>& pages) {
  try {
    watch_.also_.insert(watch_.also_.end(), pages.begin(), pages.end());
  } catch (const std::bad_alloc&) {
    watch_.notes_.lost = true;
  }
}

std::optional<std::vector<std::uint32_t>> PageWatch::Noting::pagesOf(std::size_t from,
                                                                     std::size_t to) const {
  const ReadNotes& notes = watch_.notes_;
  sqlite3_file* log = LogFileOf(db_);
  if (notes.lost || to - from > maxNotedReads || !watch_.logKnown_ || !IsLogOf(log, file_)) {
    return std::nullopt;
  }
  const std::uint32_t pageSize = watch_.log_.pageSize;
  std::vector<std::uint32_t> pages;
  try {
    pages.reserve(to - from);
    for (std::size_t i = from; i < to; ++i) {
      const NotedRead& r = notes.reads[i];
      if (r.amount <= 0 || r.offset < 0) continue;
      if (!r.log) {
        const auto first = static_cast<std::uint32_t>(r.offset / pageSize + 1);
        const auto last = static_cast<std::uint32_t>((r.offset + r.amount - 1) / pageSize + 1);
        for (std::uint32_t p = first; p <= last; ++p) pages.push_back(p);
        continue;
      }
      // A page read from the log: the data part of a frame, whose header
      // names the page. Other reads of the log (its header, a recovery)
      // read no page.
      if (r.offset < logHeadBytes) continue;
      const std::int64_t frameBytes = frameHeadBytes + pageSize;
      const std::int64_t at = (r.offset - logHeadBytes) % frameBytes;
      if (at != frameHeadBytes) continue;
      const auto frame = static_cast<std::uint32_t>((r.offset - logHeadBytes) / frameBytes);
      unsigned char header[4];
      if (log->pMethods->xRead(log, header, sizeof header, WalFrameOffset(frame, pageSize)) !=
          SQLITE_OK) {
        return std::nullopt;
      }
      pages.push_back(WalNumber(header + WalFramePageAt));
    }
    sortUnique(pages);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  // Page 1: see the header.
  if (!pages.empty() && pages.front() == 1) pages.erase(pages.begin());
  return pages;
}

void PageWatch::Noting::Keep() {
  if (file_ == nullptr) return;
  NoteReads(file_, nullptr);
  std::optional<std::vector<std::uint32_t>> pages = pagesOf(0, watch_.notes_.reads.size());
  file_ = nullptr;
  if (!pages) return;
  try {
    pages->insert(pages->end(), watch_.also_.begin(), watch_.also_.end());
    sortUnique(*pages);
  } catch (const std::bad_alloc&) {
    return;
  }
  watch_.pages_ = std::move(*pages);
  watch_.kept_ = true;
}

}  // namespace orvik
