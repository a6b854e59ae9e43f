/*
 * These tests check that ReadLogTail reads at most byteLimit bytes from the end of a file, splits
 * them at line feeds and keeps the last lineLimit lines. It drops the first line whenever the read
 * began after byte 0, even on a line boundary. A missing file or an empty path gives no lines and
 * no error, while other open failures carry the system's message. combineTails joins stdout and
 * stderr lines, adding stream prefixes only when both have lines. ReadJobLogs reads both tails
 * through it and names the failing stream in each error.
 */
#include "monitor/sources/log_tail.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fixtures/assert_ok.h"
#include "fixtures/state_home.h"

namespace orvik::monitor {
namespace {

using orvik::testing::SnapshotDir;
using orvik::testing::StateHome;
using orvik::testing::TempDir;
using ::testing::HasSubstr;
using Lines = std::vector<std::string>;

// The file is written through a StateHome rooted at dir, and the full path is returned. A failed
// write is recorded as a test failure rather than stopping the test.
std::string writeFile(const TempDir& dir, const std::string& name, const std::string& content) {
  StateHome home(dir.path());
  EXPECT_TRUE(home.WriteFile(name, content).ok());
  return dir.Join(name);
}

// "line00000\n" ... : ten bytes per line.
std::string numberedLines(int count) {
  std::string out;
  char buf[16];
  for (int i = 0; i < count; ++i) {
    std::snprintf(buf, sizeof buf, "line%05d\n", i);
    out += buf;
  }
  return out;
}

// These are the lines numberedLines writes for indexes from up to but not including to, without
// line feeds, for comparing results.
Lines numbered(int from, int to) {
  Lines out;
  char buf[16];
  for (int i = from; i < to; ++i) {
    std::snprintf(buf, sizeof buf, "line%05d", i);
    out.emplace_back(buf);
  }
  return out;
}

TEST(ReadLogTail, SplitsTheTailIntoLines) {
  struct Case {
    std::string name;
    std::string content;
    std::int64_t byteLimit;
    std::int64_t lineLimit;
    Lines want;
  };
  const Case cases[] = {
      {"three lines", "a\nb\nc\n", 65536, 200, {"a", "b", "c"}},
      {"no final line feed", "a\nb\nc", 65536, 200, {"a", "b", "c"}},
      {"empty file", "", 65536, 200, {}},
      {"only a line feed", "\n", 65536, 200, {""}},
      {"empty lines kept", "a\n\nb\n", 65536, 200, {"a", "", "b"}},
      {"carriage returns kept", "a\r\nb\r\n", 65536, 200, {"a\r", "b\r"}},
      {"whole file without line feed", "abc", 65536, 200, {"abc"}},
      {"line limit keeps the last", numberedLines(500), 65536, 200, numbered(300, 500)},
      {"byte limit drops the partial first line", numberedLines(10000), 65536, 10000,
       numbered(3447, 10000)},
      {"block without line feed", std::string(70000, 'x'), 65536, 200, {}},
      {"block of exactly the limit is the whole file",
       std::string(65536, 'x'),
       65536,
       200,
       {std::string(65536, 'x')}},
      {"block starting at a line boundary still drops its first line",
       numberedLines(3),
       20,
       200,
       {"line00002"}},
      {"zero line limit", "a\nb\n", 65536, 0, {}},
      {"zero byte limit", "a\nb\n", 0, 200, {}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const LogTail tail =
        ReadLogTail(writeFile(dir, "out.log", c.content), c.byteLimit, c.lineLimit);
    EXPECT_FALSE(tail.Err.has_value()) << c.name;
    EXPECT_EQ(tail.Lines, c.want) << c.name;
    // A tail read from a bare path carries no job id.
    EXPECT_TRUE(tail.JobID.empty()) << c.name;
  }
}

TEST(ReadLogTail, MissingFileIsNotAnError) {
  TempDir dir;
  // An empty path is handled like a file that does not exist.
  for (const std::string& path : {dir.Join("missing.log"), std::string()}) {
    const LogTail tail = ReadLogTail(path, 65536, 200);
    EXPECT_TRUE(tail.Lines.empty()) << path;
    EXPECT_FALSE(tail.Err.has_value()) << path;
  }
}

TEST(ReadLogTail, UnreadableFilesReportTheSystemReason) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.Join("d.log").c_str(), 0755), 0);
  const LogTail d = ReadLogTail(dir.Join("d.log"), 65536, 200);
  ASSERT_TRUE(d.Err.has_value());
  EXPECT_THAT(d.Err->message(), HasSubstr("directory"));
  EXPECT_TRUE(d.Lines.empty());

  // A regular file used as a directory: an open failure other than absence.
  const std::string file = writeFile(dir, "plain", "x\n");
  // Opening a path below a regular file fails with ENOTDIR, whose system message is checked word
  // for word.
  const LogTail n = ReadLogTail(file + "/out.log", 65536, 200);
  ASSERT_TRUE(n.Err.has_value());
  EXPECT_EQ(n.Err->message(), "Not a directory");

  // Root can read files whatever their mode, so the mode-0 check below only tests something for
  // other users.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions are not enforced for root";
  const std::string locked = writeFile(dir, "locked.log", "secret\n");
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  const LogTail l = ReadLogTail(locked, 65536, 200);
  ASSERT_TRUE(l.Err.has_value());
  // Matching from the second letter accepts the message whether "Permission" is capitalised or
  // not.
  EXPECT_THAT(l.Err->message(), HasSubstr("ermission denied"));
  EXPECT_TRUE(l.Lines.empty());
}

TEST(ReadLogTail, FifoDoesNotBlock) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.Join("out.log").c_str(), 0644), 0);
  // The call returning at all shows that opening the FIFO did not wait for a writer.
  const LogTail tail = ReadLogTail(dir.Join("out.log"), 65536, 200);
  EXPECT_TRUE(tail.Lines.empty());
}

TEST(ReadLogTail, ReadsOnlyTheEndOfAHugeFile) {
  // A sparse 1 GiB file: only its last block is read, so the zero bytes
  // before it never show up.
  TempDir dir;
  const std::string path = dir.Join("big.log");
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  const std::string tail = "\nlast-1\nlast\n";
  const off_t size = off_t(1) << 30;
  ASSERT_EQ(::ftruncate(fd, size - static_cast<off_t>(tail.size())), 0);
  ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), size - static_cast<off_t>(tail.size())),
            static_cast<ssize_t>(tail.size()));
  ::close(fd);
  // With 16 bytes the read takes 3 zero bytes plus the 13-byte tail. The zeros before the first
  // line feed form the cut first line, which is dropped.
  const LogTail t = ReadLogTail(path, 16, 200);
  EXPECT_FALSE(t.Err.has_value());
  EXPECT_EQ(t.Lines, (Lines{"last-1", "last"}));
}

TEST(ReadLogTail, LeavesTheFileUntouched) {
  TempDir dir;
  writeFile(dir, "logs/out.log", numberedLines(100));
  const auto before = SnapshotDir(dir.path());
  // 100 lines of 10 bytes: the last 50 bytes start at byte 950, which is a line boundary. Five
  // whole lines remain, and dropping the first leaves 4.
  EXPECT_EQ(ReadLogTail(dir.Join("logs/out.log"), 50, 200).Lines.size(), 4u);
  EXPECT_EQ(SnapshotDir(dir.path()), before);
}

TEST(CombineTails, PrefixesOnlyWhenBothHaveLines) {
  struct Case {
    Lines out;
    Lines err;
    Lines want;
  };
  const Case cases[] = {
      {{}, {}, {}},
      {{"a", "b"}, {}, {"a", "b"}},
      {{}, {"x"}, {"x"}},
      {{"a", "b", "c"},
       {"x", "y"},
       {"[stdout] a", "[stdout] b", "[stdout] c", "[stderr] x", "[stderr] y"}},
  };
  for (const auto& c : cases) EXPECT_EQ(combineTails(c.out, c.err), c.want);
}

TEST(ReadJobLogs, CombinesBothStreamsAndTheirErrors) {
  TempDir dir;
  const std::string out = writeFile(dir, "out.log", "o1\no2\no3\n");
  const std::string err = writeFile(dir, "err.log", "e1\ne2\n");
  ASSERT_EQ(::mkdir(dir.Join("d1").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir.Join("d2").c_str(), 0755), 0);
  const std::string missing = dir.Join("missing.log");

  // With both streams readable, stdout lines come before stderr lines and each line is prefixed.
  const JobLogs both = ReadJobLogs(out, err, 65536, 200);
  EXPECT_EQ(both.Lines,
            (Lines{"[stdout] o1", "[stdout] o2", "[stdout] o3", "[stderr] e1", "[stderr] e2"}));
  EXPECT_EQ(both.Err, "");

  // A missing stdout is not an error. With one stream left, its lines are not prefixed.
  const JobLogs onlyErr = ReadJobLogs(missing, err, 65536, 200);
  EXPECT_EQ(onlyErr.Lines, (Lines{"e1", "e2"}));
  EXPECT_EQ(onlyErr.Err, "");

  const JobLogs badOut = ReadJobLogs(dir.Join("d1"), err, 65536, 200);
  EXPECT_EQ(badOut.Lines, (Lines{"e1", "e2"}));
  EXPECT_THAT(badOut.Err, ::testing::StartsWith("stdout: "));
  EXPECT_THAT(badOut.Err, ::testing::Not(HasSubstr("stderr")));

  // Failures on both streams are joined as "stdout: …; stderr: …", with stdout first.
  const JobLogs badBoth = ReadJobLogs(dir.Join("d1"), dir.Join("d2"), 65536, 200);
  EXPECT_TRUE(badBoth.Lines.empty());
  EXPECT_THAT(badBoth.Err, ::testing::MatchesRegex("stdout: .+; stderr: .+"));

  const JobLogs badErr = ReadJobLogs(out, out + "/x", 65536, 200);
  EXPECT_EQ(badErr.Lines, (Lines{"o1", "o2", "o3"}));
  EXPECT_EQ(badErr.Err, "stderr: Not a directory");

  // Empty paths for both streams are treated as absent logs: no lines and no error.
  const JobLogs none = ReadJobLogs("", "", 65536, 200);
  EXPECT_TRUE(none.Lines.empty());
  EXPECT_EQ(none.Err, "");
}

TEST(ReadJobLogs, UnreadableStdoutKeepsStderrLines) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions are not enforced for root";
  TempDir dir;
  const std::string out = writeFile(dir, "out.log", "o1\n");
  const std::string err = writeFile(dir, "err.log", "e1\ne2\n");
  ASSERT_EQ(::chmod(out.c_str(), 0), 0);
  const JobLogs logs = ReadJobLogs(out, err, 65536, 200);
  EXPECT_EQ(logs.Lines, (Lines{"e1", "e2"}));
  EXPECT_EQ(logs.Err, "stdout: Permission denied");
}

}  // namespace
}  // namespace orvik::monitor
