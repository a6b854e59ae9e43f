// Following a log file read by read: what each read finds new, where the
// next one starts, and the notices for a truncated, replaced or removed file.

#include "monitor/sources/log_chunk.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/state_home.h"

namespace orvik::monitor {
namespace {

using orvik::testing::TempDir;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// These are the per-read limits next() uses unless a test passes its own: at most this many bytes
// and lines.
constexpr std::int64_t kBytes = 65536;
constexpr std::int64_t kLines = 200;

// Without append the stream truncates the file first, so a test can rewrite the same path in place
// between reads. Binary mode keeps line ends byte for byte.
void write(const std::string& path, const std::string& text, bool append = false) {
  std::ofstream out(path, append ? std::ios::app | std::ios::binary : std::ios::binary);
  out << text;
}

class LogChunkTest : public ::testing::Test {
 protected:
  // Reads the log from the cursor kept by the previous read.
  LogChunk next(std::int64_t bytes = kBytes, std::int64_t lines = kLines) {
    LogChunk c = ReadLogChunk(path_, cursor_, bytes, lines);
    cursor_ = c.Next;
    return c;
  }
  TempDir dir_{"orvik-chunk"};
  std::string path_ = dir_.Join("job.out");
  LogCursor cursor_;
};

TEST_F(LogChunkTest, TheFirstReadIsTheTailAndLaterReadsOnlyWhatWasAdded) {
  write(path_, "one\ntwo\n");
  // A first read on a fresh cursor takes the file's tail. Offset 8 is just past "two\n", that is,
  // 4 + 4 bytes.
  LogChunk first = next();
  EXPECT_THAT(first.Lines, ElementsAre("one", "two"));
  EXPECT_EQ(first.Change, LogChange::none);
  EXPECT_EQ(first.Next.offset, 8);

  EXPECT_THAT(next().Lines, IsEmpty()) << "nothing new";

  write(path_, "three\nfour", true);
  // Only "three" is whole. The offset stays at the start of "four", so the next read meets it
  // again.
  LogChunk grown = next();
  EXPECT_THAT(grown.Lines, ElementsAre("three"));
  EXPECT_EQ(grown.Partial, "four") << "the line being written shows, unfinished";

  write(path_, " done\n", true);
  LogChunk done = next();
  EXPECT_THAT(done.Lines, ElementsAre("four done")) << "read again whole once finished";
  EXPECT_EQ(done.Partial, "");
}

TEST_F(LogChunkTest, AProgressBarShowsItsNewestStateWhileItIsRedrawn) {
  write(path_, "train: 0%");
  EXPECT_EQ(next().Partial, "train: 0%");
  // The partial keeps only the text after the last carriage return, which is the newest redraw.
  write(path_, "\rtrain: 40%", true);
  EXPECT_EQ(next().Partial, "train: 40%");
  // The finished line is its last redraw, with the carriage return before the line feed removed.
  write(path_, "\rtrain: 100%\r\n", true);
  LogChunk done = next();
  EXPECT_THAT(done.Lines, ElementsAre("train: 100%"));
  EXPECT_EQ(done.Partial, "");
}

TEST_F(LogChunkTest, NoticesWhatHappenedToTheFile) {
  struct Case {
    const char* name;
    void (*change)(const std::string& path);
    LogChange want;
    std::vector<std::string> lines;
  };
  // Before each change the reader has consumed 35 bytes. The truncated file (6 bytes) and the
  // rotated replacement (30 bytes) are both shorter than that. Yet the first is reported as
  // truncated and the second as replaced.
  const Case cases[] = {
      {"truncated and written again",
       [](const std::string& p) { write(p, "fresh\n"); },
       LogChange::truncated,
       {"fresh"}},
      {"renamed away, a new file in its place",
       [](const std::string& p) {
         ASSERT_EQ(std::rename(p.c_str(), (p + ".1").c_str()), 0);
         write(p, "rotated 1\nrotated 2\nrotated 3\n");
       },
       LogChange::replaced,
       {"rotated 1", "rotated 2", "rotated 3"}},
      {"deleted",
       [](const std::string& p) { ASSERT_EQ(::unlink(p.c_str()), 0); },
       LogChange::removed,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh cursor and removes the ".1" file the rename case leaves, so
    // the cases do not affect each other.
    cursor_ = LogCursor{};
    ::unlink((path_ + ".1").c_str());
    write(path_, "a long first line\nand a second one\n");
    next();
    c.change(path_);
    LogChunk after = next();
    EXPECT_EQ(after.Change, c.want);
    EXPECT_EQ(after.Lines, c.lines);
    EXPECT_EQ(after.Err, "");
    // Once the notice is given, the following read reports no change, whether the file is new or
    // still absent.
    EXPECT_EQ(next().Change, LogChange::none) << "noticed once";
  }
}

// A file cut and written again between two reads, at least as long as
// before: only the bytes before the saved offset tell it from one that grew.
TEST_F(LogChunkTest, ARefillNoShorterThanTheOffsetIsATruncation) {
  struct Case {
    const char* name;
    std::string first;  // read once, whole
    bool overwrite;     // false: appended to first
    std::string then;
    LogChange want;
    std::vector<std::string> lines;
    std::int64_t bytes = kBytes;
  };
  const std::string longLine(100, 'o');
  // In "very same length", both contents are 4 bytes, so only the differing bytes before offset 4
  // mark the truncation. In "same bytes", the bytes before the offset match and the file counts as
  // grown. In "a line being written", the first read stops at offset 5, before "bar 10%". The
  // changed bytes therefore lie past the offset.
  const Case cases[] = {
      {"refilled with longer text",
       "old line 1\nold line 2\n",
       true,
       "a truncated line 1\nline 2\n",
       LogChange::truncated,
       {"a truncated line 1", "line 2"}},
      {"refilled to the very same length", "abc\n", true, "xyz\n", LogChange::truncated, {"xyz"}},
      {"the same bytes written again, then more",
       "same\n",
       true,
       "same\nmore\n",
       LogChange::none,
       {"more"}},
      {"appended", "one\n", false, "two\n", LogChange::none, {"two"}},
      {"refilled after a line longer than the check",
       longLine + "\n",
       true,
       std::string(100, 'n') + "\nnext\n",
       LogChange::truncated,
       {std::string(100, 'n'), "next"}},
      {"refilled after a read cut by the byte limit",
       "head\n" + longLine + "\ntail\n",
       true,
       "other head\n" + longLine + "\nend\n",
       LogChange::truncated,
       {std::string(11, 'o'), "end"},  // read from the tail, as any truncation
       16},
      {"only a line being written changed",
       "kept\nbar 10%",
       true,
       "kept\nbar 90%\n",
       LogChange::none,
       {"bar 90%"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cursor_ = LogCursor{};
    write(path_, c.first);
    next(c.bytes);
    // Append is used only for the "appended" case. Every other case rewrites the file from its
    // start between the two reads.
    write(path_, c.then, !c.overwrite);
    LogChunk after = next(c.bytes);
    EXPECT_EQ(after.Change, c.want);
    EXPECT_EQ(after.Lines, c.lines);
    // Appending after the notice checks that the cursor now follows the new content.
    write(path_, "later\n", true);
    LogChunk again = next(c.bytes);
    EXPECT_EQ(again.Change, LogChange::none) << "noticed once, then followed";
    EXPECT_THAT(again.Lines, ElementsAre("later"));
  }
}

TEST_F(LogChunkTest, AFileThatAppearsAfterItWasRemovedIsReadFromItsStart) {
  // A read before the file exists must count as having seen nothing. The file made later is read
  // whole and with no change notice.
  next();  // no file yet: no lines, no error
  write(path_, "late\n");
  LogChunk c = next();
  EXPECT_THAT(c.Lines, ElementsAre("late"));
  EXPECT_EQ(c.Change, LogChange::none);
}

TEST_F(LogChunkTest, AFastWriterIsReadOnlyAsFarAsTheByteLimitPerRead) {
  write(path_, "start\n");
  next(64);
  std::string burst;
  for (int i = 0; i < 100; ++i) burst += "line " + std::to_string(i) + "\n";
  write(path_, burst, true);
  // The burst is 790 bytes: ten 7-byte lines and ninety 8-byte lines. The 64-byte limit and the
  // 3-line limit keep only the newest three lines. The offset still moves to the end of the file,
  // so the passed-over lines are never read.
  LogChunk c = next(64, 3);
  EXPECT_THAT(c.Lines, ElementsAre("line 97", "line 98", "line 99"));
  struct stat st {};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_EQ(c.Next.offset, st.st_size);

  // A line longer than the limit, still being written, shows its newest bytes.
  write(path_, std::string(1000, 'x') + "\rbar 7%", true);
  LogChunk huge = next(64);
  EXPECT_EQ(huge.Partial, "bar 7%");
  EXPECT_EQ(huge.Next.offset, st.st_size) << "read again from the line's start";
}

TEST_F(LogChunkTest, WhatCannotBeReadIsAnErrorThatKeepsTheCursor) {
  ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
  LogChunk fifo = next();
  EXPECT_EQ(fifo.Err, "not a regular file");
  EXPECT_EQ(fifo.Next, LogCursor{}) << "tried again next time";

  // A directory fails as well, with a message that names it as a directory.
  const std::string d = dir_.Join("dir");
  ASSERT_EQ(::mkdir(d.c_str(), 0700), 0);
  EXPECT_THAT(ReadLogChunk(d, LogCursor{}, kBytes, kLines).Err, ::testing::HasSubstr("directory"));
}

}  // namespace
}  // namespace orvik::monitor
