/*
 * These tests check the reading of per-job JSONL event mirrors. parseJSONL turns one line into an
 * Event, refusing any line without a positive integer seq and a non-empty text type or with a
 * field of the wrong kind. readJSONLTail reads only the last jsonlTailBytes of a file through
 * LineReader. It skips seqs at or below the last one seen and adds malformed lines to the caller's
 * counter, which stops at 5. LineReader hands out lines from an offset, growing its buffer up to a
 * ceiling and stopping at a longer line. discoverJobs lists an events directory's mirror files,
 * and loadEventsJSONL reads each requested job's mirror into a RefreshResult.
 */
#include "monitor/sources/mirrors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "fixtures/assert_ok.h"
#include "fixtures/state_home.h"
#include "monitor/sources/line_reader.h"

namespace orvik::monitor {
namespace {

using orvik::testing::SnapshotDir;
using orvik::testing::StateHome;
using orvik::testing::TempDir;

// A valid mirror line.
std::string line(std::int64_t seq, const std::string& data = R"({"loss":0.5})",
                 const std::string& type = "metric") {
  // The line carries every field a full event has, with created_at fixed. seq fills both the seq
  // and the event id.
  return R"({"event_id":"e)" + std::to_string(seq) + R"(","job_id":"j","seq":)" +
         std::to_string(seq) + R"(,"type":")" + type + R"(","level":"info","message":"m","data":)" +
         data + R"(,"source":"worker","created_at":"2024-01-01T10:00:00Z"})";
}

TEST(ParseJSONL, BuildsTheEventFromAFullLine) {
  auto e = parseJSONL(line(7, R"({"loss":0.25,"stage":"train","big":123456789012345678901234})"));
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->EventID, "e7");
  EXPECT_EQ(e->JobID, "j");
  EXPECT_EQ(e->Seq, 7);
  EXPECT_EQ(e->Type, "metric");
  EXPECT_EQ(e->Level, "info");
  EXPECT_EQ(e->Message, "m");
  EXPECT_EQ(e->Source, "worker");
  EXPECT_EQ(e->CreatedAt, "2024-01-01T10:00:00Z");
  // An integer too large for int64 inside data is kept as the nearest double rather than refused.
  const JsonObject want{{"loss", 0.25}, {"stage", "train"}, {"big", 1.2345678901234568e23}};
  EXPECT_EQ(e->Data, want);
}

TEST(ParseJSONL, AcceptsMinimalAndLenientLines) {
  struct Case {
    std::string name;
    std::string text;
    std::int64_t seq;
    std::string message;
    JsonObject data;
  };
  // A null text field reads as empty, and null data as an empty object. A later key of the same
  // name replaces the earlier one. Bytes that are not UTF-8 become U+FFFD, encoded as EF BF BD.
  const Case cases[] = {
      {"seq, type and null message", R"({"seq":3,"type":"metric","message":null})", 3, "", {}},
      {"null data", R"({"seq":3,"type":"metric","data":null})", 3, "", {}},
      {"null for other texts", R"({"seq":3,"type":"x","level":null,"event_id":null})", 3, "", {}},
      {"unknown keys ignored", R"({"seq":3,"type":"x","extra":[1,{"a":null}]})", 3, "", {}},
      {"duplicate seq: the last wins", R"({"seq":0,"type":"x","seq":4})", 4, "", {}},
      {"largest seq", R"({"seq":9223372036854775807,"type":"x"})", INT64_MAX, "", {}},
      {"white space", " {\"seq\" : 3 , \"type\" : \"x\"} \t", 3, "", {}},
      {"invalid UTF-8 is repaired",
       "{\"seq\":3,\"type\":\"x\",\"message\":\"a\xff\"}",
       3,
       "a\xef\xbf\xbd",
       {}},
      {"nested data kept",
       R"({"seq":3,"type":"x","data":{"o":{"k":[true]}}})",
       3,
       "",
       {{"o", JsonObject{{"k", JsonArray{true}}}}}},
  };
  for (const auto& c : cases) {
    auto e = parseJSONL(c.text);
    ASSERT_TRUE(e.has_value()) << c.name;
    EXPECT_EQ(e->Seq, c.seq) << c.name;
    EXPECT_EQ(e->Message, c.message) << c.name;
    EXPECT_EQ(e->Data, c.data) << c.name;
  }
}

TEST(ParseJSONL, RejectsMalformedLines) {
  // A seq that is not a positive int64 written as a plain integer is refused, so 3.0, 1e3, a
  // string and 2^63 all fail. So are data that is not an object, a text field holding another
  // kind, 1e400 (which overflows a double), cut or trailing text, and a top-level value that is
  // not an object.
  const std::string cases[] = {
      R"({"seq":0,"type":"metric"})",
      R"({"seq":-1,"type":"metric"})",
      R"({"type":"metric"})",
      R"({"seq":3})",
      R"({"seq":3,"type":""})",
      R"({"seq":null,"type":"metric"})",
      R"({"seq":3.0,"type":"metric"})",
      R"({"seq":1e3,"type":"metric"})",
      R"({"seq":"3","type":"metric"})",
      R"({"seq":true,"type":"metric"})",
      R"({"seq":9223372036854775808,"type":"metric"})",
      R"({"seq":3,"type":"metric","data":[1]})",
      R"({"seq":3,"type":"metric","data":"x"})",
      R"({"seq":3,"type":"metric","message":5})",
      R"({"seq":3,"type":"metric","event_id":1})",
      R"({"seq":3,"type":["metric"]})",
      R"({"seq":3,"type":"metric","created_at":{}})",
      // The non-finite words are numbers, so a field that must be text or
      // an integer refuses them; other words stay broken JSON.
      R"({"seq":NaN,"type":"metric"})",
      R"({"seq":3,"type":Infinity})",
      R"({"seq":3,"type":"metric","data":NaN})",
      R"({"seq":3,"type":"metric","data":{"loss":nan}})",
      R"({"seq":3,"type":"metric","data":{"loss":+Infinity}})",
      R"({"seq":3,"type":"metric","data":{"loss":"\!NaN"}})",
      R"({"seq":3,"type":"metric","data":{"loss":1e400}})",
      R"({"seq":3,"type":"metric","data":{"lo)",
      R"([{"seq":3,"type":"metric"}])",
      "3",
      "null",
      "not json",
      R"({"seq":3,"type":"metric"} {"seq":4,"type":"metric"})",
  };
  for (const auto& text : cases) EXPECT_FALSE(parseJSONL(text).has_value()) << text;
}

// A diverged run's values, as Python's json.dumps writes them, make an
// event like any other.
TEST(ParseJSONL, ReadsTheNonFiniteWordsAsNumbers) {
  // NaN, Infinity and -Infinity are accepted wherever a number may stand, including inside arrays
  // and under a key the event ignores.
  const auto e =
      parseJSONL(R"({"seq":3,"type":"metric","data":{"loss":NaN,"g":[Infinity],"lr":-Infinity},)"
                 R"("extra":-Infinity})");
  ASSERT_TRUE(e.has_value());
  EXPECT_TRUE(std::isnan(*e->Data.at("loss").AsNumber()));
  EXPECT_EQ(e->Data.at("g"), JsonValue(JsonArray{std::numeric_limits<double>::infinity()}));
  EXPECT_EQ(e->Data.at("lr"), JsonValue(-std::numeric_limits<double>::infinity()));
}

TEST(ParseJSONL, EveryCutOfAValidLineIsMalformed) {
  const std::string full = line(12, R"({"loss":0.5,"tags":["a","b"],"o":{"k":null}})");
  ASSERT_TRUE(parseJSONL(full).has_value());
  // The loop starts at n = 0, so the empty line is refused as well.
  for (std::size_t n = 0; n < full.size(); ++n) {
    EXPECT_FALSE(parseJSONL(full.substr(0, n)).has_value()) << full.substr(0, n);
  }
}

// Writes content to <dir>/<name> and returns the path.
std::string writeMirrorFile(const TempDir& dir, const std::string& name,
                            const std::string& content) {
  StateHome home(dir.path());
  EXPECT_TRUE(home.WriteFile(name, content).ok());
  return dir.Join(name);
}

std::vector<std::int64_t> seqsOf(const std::vector<Event>& events) {
  std::vector<std::int64_t> out;
  for (const auto& e : events) out.push_back(e.Seq);
  return out;
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(ReadJSONLTail, ReadsSmallFilesWholeAndCountsMalformedLines) {
  struct Case {
    std::string name;
    std::string content;
    std::int64_t lastSeq;
    std::vector<std::int64_t> want;
    std::int64_t wantMalformed;
  };
  // With lastSeq 5, seqs 4 and 5 are dropped and not counted as malformed. In the carriage-return
  // case, the empty lines are skipped and exactly one of the other odd lines counts as malformed.
  const Case cases[] = {
      {"all lines", line(1) + "\n" + line(2) + "\n", 0, {1, 2}, 0},
      {"first line counts like any other", "garbage\n" + line(1) + "\n", 0, {1}, 1},
      {"seq 0 and missing type",
       R"({"seq":0,"type":"m"})"
       "\n"
       R"({"seq":2})"
       "\n" +
           line(3),
       0,
       {3},
       2},
      {"seen seqs dropped silently", line(4) + "\n" + line(5) + "\n" + line(6) + "\n", 5, {6}, 0},
      {"file order kept, no sorting",
       line(9) + "\n" + line(2) + "\n" + line(9) + "\n",
       1,
       {9, 2, 9},
       0},
      {"carriage returns and empty lines",
       line(1) + "\r\r\n\n\r\n  \n" + line(2) + "\r\n",
       0,
       {1, 2},
       1},
      {"cut last line is malformed", line(1) + "\n" + line(2).substr(0, 30), 0, {1}, 1},
      {"last line without line feed", line(1) + "\n" + line(2), 0, {1, 2}, 0},
      {"NaN is a value, not a malformed line",
       line(1, R"({"loss":NaN})") + "\n" + line(2),
       0,
       {1, 2},
       0},
      {"ten malformed lines count five", repeat("bad\n", 10) + line(1), 0, {1}, 5},
      {"empty file", "", 0, {}, 0},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = writeMirrorFile(dir, "m.jsonl", c.content);
    std::int64_t malformed = 0;
    const auto events = readJSONLTail(path, c.lastSeq, malformed);
    EXPECT_EQ(seqsOf(events), c.want) << c.name;
    EXPECT_EQ(malformed, c.wantMalformed) << c.name;
  }
}

TEST(ReadJSONLTail, MalformedCounterIsSharedAndCapped) {
  TempDir dir;
  const std::string path = writeMirrorFile(dir, "m.jsonl", "x\ny\nz\n" + line(1) + "\n");
  // The counter already holds 3 from an earlier file. Three more bad lines would make 6, but it
  // stops at 5.
  std::int64_t malformed = 3;
  EXPECT_EQ(seqsOf(readJSONLTail(path, 0, malformed)), (std::vector<std::int64_t>{1}));
  EXPECT_EQ(malformed, 5);
}

// A line of exactly width bytes, line feed included.
std::string paddedLine(std::int64_t seq, std::size_t width) {
  std::string l = line(seq, R"({"loss":1,"pad":""})");
  // The 'p' run goes inside the pad string, after `"pad":"`. Width minus the line's size, minus
  // one for the line feed, makes the total exactly width bytes.
  l.insert(l.find(R"("pad":")") + 7, width - l.size() - 1, 'p');
  return l + "\n";
}

TEST(ReadJSONLTail, ReadsOnlyTheTailOfALargeFile) {
  // 1 MiB of 256-byte lines: the tail starts at byte 786432, which is a line
  // boundary, so the first line read is whole and is kept.
  TempDir dir;
  std::string content;
  // 4096 lines of exactly 256 bytes fill 1048576 bytes.
  for (std::int64_t seq = 1; content.size() < 1048576; ++seq) content += paddedLine(seq, 256);
  ASSERT_EQ(content.size(), 1048576u);
  const std::string path = writeMirrorFile(dir, "m.jsonl", content);
  std::int64_t malformed = 0;
  const auto events = readJSONLTail(path, 0, malformed);
  ASSERT_FALSE(events.empty());
  // The tail is the last 262144 bytes, which is 1024 lines. Reading therefore starts at the line
  // with seq 3072 + 1 and runs to 4096.
  EXPECT_EQ(events.front().Seq, 786432 / 256 + 1);
  EXPECT_EQ(events.back().Seq, 4096);
  EXPECT_EQ(events.size(), 1024u);
  EXPECT_EQ(malformed, 0);
}

TEST(ReadJSONLTail, FirstLineAfterAMidFileStart) {
  struct Case {
    std::string name;
    std::string firstLine;  // the text from the tail's start to the first line feed
    bool straddles;         // the line began before the tail's start
    std::int64_t wantFirstSeq;
    std::int64_t wantMalformed;
  };
  // In a tail that begins after byte 0, the first line is dropped without counting unless it
  // decodes with an event id. In that case it is kept if valid and counted as malformed if not.
  const Case cases[] = {
      {"cut object dropped uncounted", R"(pp","x":1})", true, 3, 0},
      {"whole line without event id dropped uncounted", R"({"seq":1,"type":"metric"})", false, 3,
       0},
      {"whole line that is not JSON dropped uncounted", "plain text", false, 3, 0},
      {"whole event kept", line(1), false, 1, 0},
      {"decodable line with id but seq 0 counts", R"({"event_id":"x","seq":0,"type":"m"})", false,
       3, 1},
  };
  for (const auto& c : cases) {
    // The tail starts at byte 100: the prefix is either a whole line or the
    // first 100 bytes of a long one that the tail cuts.
    std::string prefix;
    // When straddling, a 100-byte prefix opens a line, so the tail's first line is the rest of
    // that line. Otherwise, 99 'x' and a line feed end at byte 100, and the tail begins on a whole
    // line.
    if (c.straddles) {
      prefix = R"({"event_id":"cut","seq":2,"type":"metric","pad":")";
      prefix += std::string(100 - prefix.size(), 'p');
    } else {
      prefix = std::string(99, 'x') + "\n";
    }
    std::string rest = c.firstLine + "\n" + line(3) + "\n" + line(4) + "\n";
    // Empty lines are skipped; they pad the tail to its exact size.
    rest += std::string(static_cast<std::size_t>(jsonlTailBytes) - rest.size(), '\n');
    TempDir dir;
    const std::string path = writeMirrorFile(dir, "m.jsonl", prefix + rest);
    std::int64_t malformed = 0;
    const auto events = readJSONLTail(path, 0, malformed);
    ASSERT_FALSE(events.empty()) << c.name;
    EXPECT_EQ(events.front().Seq, c.wantFirstSeq) << c.name;
    EXPECT_EQ(events.back().Seq, 4) << c.name;
    EXPECT_EQ(malformed, c.wantMalformed) << c.name;
  }
}

TEST(ReadJSONLTail, OnlyTheFirstLineIsTreatedSpecially) {
  TempDir dir;
  std::string rest = "no id\nsecond bad\n" + line(5) + "\n";
  rest += std::string(static_cast<std::size_t>(jsonlTailBytes) - rest.size(), '\n');
  // The 10-byte prefix puts the tail's start on "no id", which is dropped as a first line. "second
  // bad" is counted like any later line.
  const std::string path = writeMirrorFile(dir, "m.jsonl", std::string(9, 'x') + "\n" + rest);
  std::int64_t malformed = 0;
  EXPECT_EQ(seqsOf(readJSONLTail(path, 0, malformed)), (std::vector<std::int64_t>{5}));
  EXPECT_EQ(malformed, 1);
}

TEST(ReadJSONLTail, SeeksInsteadOfReadingAHugeFile) {
  // A sparse 1 GiB file of zero bytes with events at its end. Reading from
  // the start would meet a "line" of zeros far longer than 4 MiB and stop
  // before the events.
  TempDir dir;
  const std::string path = dir.Join("big.jsonl");
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  const std::string tail = "\n" + line(41) + "\n" + line(42) + "\n";
  const off_t size = off_t(1) << 30;
  ASSERT_EQ(::ftruncate(fd, size - static_cast<off_t>(tail.size())), 0);
  ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), size - static_cast<off_t>(tail.size())),
            static_cast<ssize_t>(tail.size()));
  ::close(fd);
  std::int64_t malformed = 0;
  // Only the two events come back, so the zero-filled start was never read as a line.
  EXPECT_EQ(seqsOf(readJSONLTail(path, 0, malformed)), (std::vector<std::int64_t>{41, 42}));
}

TEST(ReadJSONLTail, UnreadablePathsGiveNoEventsAndNoCount) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.Join("d.jsonl").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(dir.Join("fifo.jsonl").c_str(), 0644), 0);
  // A missing file, a directory and a FIFO each give no events and leave the counter at 0.
  for (const std::string name : {"missing.jsonl", "d.jsonl", "fifo.jsonl"}) {
    std::int64_t malformed = 0;
    EXPECT_TRUE(readJSONLTail(dir.Join(name), 0, malformed).empty()) << name;
    EXPECT_EQ(malformed, 0) << name;
  }
}

TEST(ReadJSONLTail, LeavesTheFileUntouched) {
  TempDir dir;
  writeMirrorFile(dir, "events/m.jsonl", line(1) + "\nbad\n" + line(2));
  const auto before = SnapshotDir(dir.path());
  std::int64_t malformed = 0;
  EXPECT_EQ(readJSONLTail(dir.Join("events/m.jsonl"), 0, malformed).size(), 2u);
  EXPECT_EQ(SnapshotDir(dir.path()), before);
}

struct ReaderResult {
  std::vector<std::string> lines;
  LineReader::Stop stop;
};

// This helper reads every line from offset with the given starting and ceiling buffer sizes, then
// records why the reader stopped.
ReaderResult readAll(const std::string& path, std::int64_t offset, std::size_t initial,
                     std::size_t max) {
  ReaderResult r;
  const int fd = ::open(path.c_str(), O_RDONLY);
  EXPECT_GE(fd, 0);
  LineReader reader(fd, offset, initial, max);
  std::string_view l;
  while (reader.Next(l)) r.lines.emplace_back(l);
  r.stop = reader.stopped();
  ::close(fd);
  return r;
}

TEST(LineReader, GrowsItsBufferUpToTheLimit) {
  using Stop = LineReader::Stop;
  struct Case {
    std::string name;
    std::string content;
    std::int64_t offset;
    std::vector<std::string> want;
    Stop stop;
  };
  // The buffer starts at 2 bytes with a ceiling of 16. A 15-byte line plus its line feed uses all
  // 16. A 16-byte line stops the reader, and lines after it are never returned. A 16-byte line at
  // end of file, with no line feed, stops it too.
  const Case cases[] = {
      {"short lines", "a\nbb\n\nccc\n", 0, {"a", "bb", "", "ccc"}, Stop::EndOfFile},
      {"last line without line feed", "a\nbb", 0, {"a", "bb"}, Stop::EndOfFile},
      {"carriage returns are kept", "a\r\n", 0, {"a\r"}, Stop::EndOfFile},
      {"from an offset", "skip\nkeep\n", 5, {"keep"}, Stop::EndOfFile},
      // With a 16-byte ceiling a line of 15 bytes plus its line feed fits.
      {"longest line that fits",
       std::string(15, 'x') + "\nok\n",
       0,
       {std::string(15, 'x'), "ok"},
       Stop::EndOfFile},
      {"one byte too long stops",
       "a\n" + std::string(16, 'x') + "\nlater\n",
       0,
       {"a"},
       Stop::LineTooLong},
      {"too long at end of file", "a\n" + std::string(16, 'x'), 0, {"a"}, Stop::LineTooLong},
      {"empty file", "", 0, {}, Stop::EndOfFile},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = writeMirrorFile(dir, "f", c.content);
    const ReaderResult r = readAll(path, c.offset, 2, 16);
    EXPECT_EQ(r.lines, c.want) << c.name;
    EXPECT_EQ(r.stop, c.stop) << c.name;
  }
}

TEST(LineReader, StopsAtALineLongerThanFourMiB) {
  TempDir dir;
  // 5 MiB is past the ceiling and stops the reader after "first". The 3 MiB line below the ceiling
  // is read whole.
  const std::string content = "first\n" + std::string(5 * 1024 * 1024, 'x') + "\nafter\n";
  const std::string path = writeMirrorFile(dir, "f", content);
  const ReaderResult r = readAll(path, 0, jsonlInitialLineBuffer, jsonlMaxLineBuffer);
  EXPECT_EQ(r.lines, (std::vector<std::string>{"first"}));
  EXPECT_EQ(r.stop, LineReader::Stop::LineTooLong);

  // A 3 MiB line is read whole.
  const std::string fits = std::string(3 * 1024 * 1024, 'y') + "\nafter\n";
  const ReaderResult ok =
      readAll(writeMirrorFile(dir, "g", fits), 0, jsonlInitialLineBuffer, jsonlMaxLineBuffer);
  ASSERT_EQ(ok.lines.size(), 2u);
  EXPECT_EQ(ok.lines[0].size(), 3u * 1024 * 1024);
  EXPECT_EQ(ok.lines[1], "after");
}

TEST(DiscoverJobs, ListsMirrorFilesSortedById) {
  TempDir dir;
  StateHome home(dir.path());
  // Only regular files named "<id>.jsonl" count, and ".jsonl" gives the empty id. x.txt,
  // a.jsonl.bak, nojsonl and the directory dir.jsonl are left out.
  for (const std::string name :
       {"b.jsonl", "a.jsonl", "B.jsonl", "x.txt", ".jsonl", "a.jsonl.bak", "nojsonl"}) {
    ORVIK_ASSERT_OK(home.WriteFile("events/" + name, "{}\n"));
  }
  ASSERT_EQ(::mkdir(dir.Join("events/dir.jsonl").c_str(), 0755), 0);
  const auto jobs = discoverJobs(home.config());
  std::vector<std::string> ids;
  for (const auto& j : jobs) {
    ids.push_back(j.JobID);
    EXPECT_EQ(j.Name, j.JobID);
    EXPECT_EQ(j.Status, "unknown");
    EXPECT_TRUE(j.CreatedAt.empty());
    EXPECT_TRUE(j.EventsPath.empty());
    EXPECT_FALSE(j.Pid.has_value());
    EXPECT_EQ(j.EventCount, 0);
    EXPECT_FALSE(j.Shadow);
  }
  // Ids are sorted by byte value, so the empty id comes first and "B" comes before "a".
  EXPECT_EQ(ids, (std::vector<std::string>{"", "B", "a", "b"}));
}

TEST(DiscoverJobs, UnlistableDirectoryGivesNoJobs) {
  TempDir dir;
  Config cfg = DefaultConfig(dir.path());
  // A missing directory, a path to a file and an empty path all give an empty list.
  cfg.EventsDir = dir.Join("missing");
  EXPECT_TRUE(discoverJobs(cfg).empty());
  StateHome home(dir.path());
  ORVIK_ASSERT_OK(home.WriteFile("file", "x"));
  cfg.EventsDir = dir.Join("file");
  EXPECT_TRUE(discoverJobs(cfg).empty());
  cfg.EventsDir = "";
  EXPECT_TRUE(discoverJobs(cfg).empty());
}

TEST(LoadEventsJSONL, ReadsEveryTargetIntoTheResult) {
  TempDir dir;
  StateHome home(dir.path());
  ORVIK_ASSERT_OK(home.WriteMirror("a", {line(1), line(2), "bad", line(3, R"({"loss":"x"})")}));
  ORVIK_ASSERT_OK(home.WriteMirror("b", {"bad", "bad", "bad", "bad", "bad", line(7)}));
  ORVIK_ASSERT_OK(home.WriteMirror("untargeted", {line(1)}));

  // a resumes after seq 1, so its seq 1 line is skipped. a's one bad line plus b's five make 6,
  // held at 5. a's seq 3 has a text loss, so a/loss has a single point, from seq 2.
  RefreshRequest req;
  req.Targets = {"a", "b", "missing"};
  req.LastSeq = {{"a", 1}};
  RefreshResult res;
  res.Malformed = 9;  // overwritten, not added to
  loadEventsJSONL(home.config(), req, res);

  EXPECT_EQ(seqsOf(res.Events.at("a")), (std::vector<std::int64_t>{2, 3}));
  EXPECT_EQ(seqsOf(res.Events.at("b")), (std::vector<std::int64_t>{7}));
  // A target with no mirror file gets no entry, and a file no target names is not read.
  EXPECT_FALSE(res.Events.contains("missing"));
  EXPECT_FALSE(res.Events.contains("untargeted"));
  EXPECT_EQ(res.LastSeq.at("a"), 3);
  EXPECT_EQ(res.LastSeq.at("b"), 7);
  EXPECT_EQ(res.Points.at(SeriesKey{"a", "loss"}).size(), 1u);
  EXPECT_EQ(res.Points.at(SeriesKey{"b", "loss"}).size(), 1u);
  EXPECT_EQ(res.Warnings, 1);
  EXPECT_EQ(res.Malformed, 5);
}

// An id is only ever a file name inside the events directory: each of these
// would name a file that holds a good event somewhere else (a NUL ends the
// path early), and none of them is opened.
TEST(LoadEventsJSONL, IdsThatAreNotAPlainFileNameHaveNoMirror) {
  struct IdCase {
    std::string id;
    std::string file;  // what the path would open, relative to the home
  };
  // Each file holds a valid event where the id's path would lead. Any entry for the id would
  // therefore mean a file outside a plain name had been read.
  const IdCase cases[] = {
      {"../secret", "secret.jsonl"},
      {"../../outside", "../outside.jsonl"},
      {"sub/inner", "events/sub/inner.jsonl"},
      {std::string("cut\0", 4), "events/cut"},
      {".", "events/..jsonl"},
      {"..", "events/...jsonl"},
  };
  for (const IdCase& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    StateHome home(dir.Join("home"));
    ORVIK_ASSERT_OK(home.WriteFile(c.file, line(1) + "\n"));
    ORVIK_ASSERT_OK(home.WriteMirror("plain", {line(1)}));
    RefreshRequest req;
    req.Targets = {c.id, "plain"};
    RefreshResult res;
    loadEventsJSONL(home.config(), req, res);
    EXPECT_FALSE(res.Events.contains(c.id));
    // A plain id in the same request is still read, so refusing one id does not stop the others.
    EXPECT_TRUE(res.Events.contains("plain"));
  }
}

TEST(LoadEventsJSONL, NoTargetsLeavesTheResultEmpty) {
  TempDir dir;
  StateHome home(dir.path());
  RefreshResult res;
  // An empty target list reads nothing and leaves events, points and the malformed count empty.
  loadEventsJSONL(home.config(), RefreshRequest{}, res);
  EXPECT_TRUE(res.Events.empty());
  EXPECT_TRUE(res.Points.empty());
  EXPECT_EQ(res.Malformed, 0);
}

}  // namespace
}  // namespace orvik::monitor
