/*
 * Checks the lower panes that renderLower picks between, and the helpers behind them. It covers
 * the event table's fixed columns and width floor, the events title while a search holds the
 * table, and the log tail for the selected job. It also covers scrolling back from the bottom, the
 * ranking and table of the slowest finished runs, the Activity hint, and the removal of terminal
 * control sequences from shown text. Each test builds a Model with panesModel, sets the flag for
 * the pane it wants, renders into a rectangle and reads the result back as plain text through
 * titleOf and trimmedRows.
 */
#include "monitor/view/lower_panes.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "jobs_fixture.h"
#include "monitor/view/panel.h"
#include "monitor/view/plain_text.h"
#include "tui/style.h"
#include "tui/width.h"

namespace orvik::monitor {
namespace {

using plain::innerRows;
using plain::plainLines;
using plain::stripSGR;
using plain::trimRight;

// The events pane starts off; each test turns on the pane it draws.
Model panesModel(std::vector<JobSummary> jobs, int selected = 0) {
  Model m = jobstest::withJobs(std::move(jobs), selected);
  m.showEvents = false;
  return m;
}

// A running job named after its id.
JobSummary paneJob(const std::string& id) {
  return jobstest::job(id, "name-" + id);
}

// A run that took the given seconds (under a day), started at midnight.
JobSummary finished(const std::string& id, int seconds,
                    std::string updated = "2024-05-01T23:00:00Z",
                    std::string status = "completed") {
  JobSummary j = paneJob(id);
  j.Status = std::move(status);
  j.StartedAt = "2024-05-01T00:00:00Z";
  // The end time is the start plus the seconds, split into hours, minutes and seconds of the same
  // day; 3725 gives 01:02:05, which the slowest table shows as 1h02m. From 86400 seconds on, the
  // hour field would pass 23.
  j.EndedAt = fmt::format("2024-05-01T{:02d}:{:02d}:{:02d}Z", seconds / 3600, seconds / 60 % 60,
                          seconds % 60);
  j.UpdatedAt = std::move(updated);
  return j;
}

// Every event belongs to job "a" and has the same creation time, so the time column reads
// 12:34:56.789 in each row and only sequence number, message and data tell rows apart.
Event event(std::int64_t seq, std::string message = "hello", JsonObject data = {}) {
  Event e;
  e.JobID = "a";
  e.Seq = seq;
  e.Type = "metric";
  e.Level = "info";
  e.Message = std::move(message);
  e.Data = std::move(data);
  e.CreatedAt = "2024-05-01T12:34:56.789123Z";
  return e;
}

// The title text of a framed panel.
std::string titleOf(const std::string& panel) {
  std::string top = plainLines(panel)[0];
  const std::string open = "╭─ ";
  const std::string dash = "─";
  // The corner pieces are multi-byte UTF-8, so they are cut by their byte length rather than as
  // one char; a top line drawn as ╭─ Events · a (3) ───╮ comes out as Events · a (3).
  top.erase(0, open.size());
  top.erase(top.size() - std::string("╮").size());
  // Box dashes are peeled off the end one at a time until the space after the title is last.
  while (top.size() >= dash.size() &&
         top.compare(top.size() - dash.size(), dash.size(), dash) == 0) {
    top.erase(top.size() - dash.size());
  }
  return top.substr(0, top.size() - 1);  // the space before the dashes
}

// Inner rows without the frame, with the padding out to the pane width removed so expected rows do
// not depend on the width.
std::vector<std::string> trimmedRows(const std::string& panel) {
  std::vector<std::string> rows = innerRows(panel);
  for (std::string& r : rows) r = trimRight(r);
  return rows;
}

TEST(EventLines, ColumnsAtWidth100) {
  const std::vector<std::string> lines =
      eventLines({event(7, "hello", JsonObject{{"loss", 0.25}})}, 100);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "12:34:56.789      7 metric     info    hello                        {\"loss\":0.25}");

  // Message column 28, data column 36: a full line overruns w by 4.
  Event big = event(123456789, std::string(40, 'm'), JsonObject{{"k", std::string(60, 'd')}});
  big.Type = "very-long-type";
  big.Level = "warning-ish";
  const std::string line = eventLines({big}, 100)[0];
  EXPECT_EQ(line, "12:34:56.789 123456789 very-long- warning " + std::string(28, 'm') +
                      " {\"k\":\"" + std::string(30, 'd'));
}

TEST(EventLines, NeedTwelveColumnsForMessageAndData) {
  const std::vector<Event> events = {event(1), event(2)};
  // Message and data share w minus 36 columns (64 at 100, 12 at 48); below 48 that share is under
  // twelve and no line is produced, for zero and negative widths as well.
  EXPECT_TRUE(eventLines(events, 47).empty());
  EXPECT_TRUE(eventLines(events, 0).empty());
  EXPECT_TRUE(eventLines(events, -5).empty());
  // At 48 the message gets 5 columns and the data 7.
  const std::vector<std::string> lines = eventLines({event(1, "abcdefgh", {{"a", 1}})}, 48);
  ASSERT_EQ(lines.size(), 1u);
  // This line is 52 columns, four past w as at width 100; it is the pane that cuts it at the
  // frame.
  EXPECT_EQ(lines[0], "12:34:56.789      1 metric     info    abcde {\"a\":1}");
}

TEST(EventsPane, TitleAndNarrowPane) {
  Model m = panesModel({paneJob("a")});
  m.showEvents = true;
  m.events["a"] = {event(1), event(2), event(3)};
  // Inner height 6 holds all three events, top to bottom in arrival order, so the third inner row
  // is event 3.
  const std::string wide = renderLower(m, rect{0, 0, 80, 8});
  EXPECT_EQ(titleOf(wide), "Events · a (3)");
  EXPECT_EQ(trimmedRows(wide)[2].substr(0, 19), "12:34:56.789      3");

  // A 49-wide pane leaves 47 inner columns, under the 48 eventLines needs, so the body falls back
  // to (no entries) while the title still counts three events.
  const std::string narrow = renderLower(m, rect{0, 0, 49, 8});
  EXPECT_EQ(titleOf(narrow), "Events · a (3)");
  EXPECT_EQ(trimmedRows(narrow)[0], "(no entries)");

  // At inner width 48 each event line is 52 columns, yet every drawn line measures exactly the
  // pane width, so the overrun is cut at the frame.
  for (const std::string& line : plainLines(renderLower(m, rect{0, 0, 50, 8}))) {
    EXPECT_EQ(tui::Width(line), 50) << line;
  }
}

TEST(EventsPane, NoSelectedJob) {
  Model m = panesModel({});
  m.showEvents = true;
  // With no job the id is empty, but the separator and a count of 0 are still drawn.
  EXPECT_EQ(titleOf(renderEvents(m, rect{0, 0, 60, 5})), "Events ·  (0)");
}

// A search holds the table still; the title says so while newer rows wait
// below the view, and says nothing once they are in view or the search went.
TEST(EventsPane, AHeldTableSaysHowManyNewerRowsWaitBelow) {
  struct Case {
    const char* name;
    std::string query;
    int newer, scroll;
    std::string title;
  };
  // Ten events in a pane with four inner rows; the paused note shows the smaller of newer and
  // scroll (newer 3, scroll 1 gives 1 newer) and is dropped when either is 0 or the query is
  // empty.
  const Case cases[] = {
      {"held, three below", "hello", 3, 3, "Events · a (10) · paused (3 newer) · match 10/10"},
      {"scrolled down to one", "hello", 3, 1, "Events · a (10) · paused (1 newer) · match 10/10"},
      {"newest row in view", "hello", 3, 0, "Events · a (10) · match 10/10"},
      {"scrolled back, nothing arrived", "hello", 0, 3, "Events · a (10) · match 10/10"},
      {"no search", "", 3, 3, "Events · a (10)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m = panesModel({paneJob("a")});
    m.showEvents = true;
    for (int i = 1; i <= 10; ++i) m.events["a"].push_back(event(i));
    m.search.query = c.query;
    // current is zero-based, so 9 reads as match 10/10, every message holding the query; -1 marks
    // no current match.
    m.search.current = c.query.empty() ? -1 : 9;
    m.search.newer = c.newer;
    m.lowerScroll = c.scroll;
    const std::string pane = renderLower(m, rect{0, 0, 80, 6});
    EXPECT_EQ(titleOf(pane), c.title);
    // The scroll counts rows back from the newest and stops at 6, ten events less four rows;
    // scroll 3 leaves event 7 on the bottom row.
    EXPECT_EQ(trimmedRows(pane).back().substr(0, 19),
              fmt::format("12:34:56.789 {:6d}", 10 - std::min(c.scroll, 6)));
  }
}

struct LogCase {
  const char* name;
  std::vector<JobSummary> jobs;
  std::string tailJob;
  bool loading;
  std::string err;
  std::string wantTitle;
  std::vector<std::string> wantRows;
};

class LogPane : public ::testing::TestWithParam<LogCase> {};

TEST_P(LogPane, Shows) {
  const LogCase& c = GetParam();
  Model m = panesModel(c.jobs);
  m.showLogs = true;
  m.logTail = {"first line", "second line"};
  m.logTailJob = c.tailJob;
  m.logLoading = c.loading;
  m.logTailErr = c.err;
  // Four rows high leaves two inner rows, just enough for both tail lines.
  const std::string panel = renderLower(m, rect{0, 0, 50, 4});
  EXPECT_EQ(titleOf(panel), c.wantTitle);
  EXPECT_EQ(trimmedRows(panel), c.wantRows);
}

// The tail shows only when logTailJob equals the selected job's id. In otherJobsTail, tail job b
// against selected a hides the stored lines and the old error behind a loading title. In
// noJobNoTailJob, two empty ids match and the lines show. An error is appended after a separator,
// loading in parentheses.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogPane,
    ::testing::Values(
        LogCase{
            "arrived", {paneJob("a")}, "a", false, "", "Logs · a", {"first line", "second line"}},
        LogCase{"withError",
                {paneJob("a")},
                "a",
                false,
                "open stderr: denied",
                "Logs · a · open stderr: denied",
                {"first line", "second line"}},
        LogCase{"stillLoading",
                {paneJob("a")},
                "a",
                true,
                "",
                "Logs · a (loading…)",
                {"first line", "second line"}},
        LogCase{"otherJobsTail",
                {paneJob("a")},
                "b",
                false,
                "old error",
                "Logs · a (loading…)",
                {"(no entries)", ""}},
        LogCase{"noJobNoTailJob", {}, "", false, "", "Logs · ", {"first line", "second line"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScrollPane, ScrollsBackFromTheBottomAndClamps) {
  Model m = panesModel({paneJob("a")});
  std::vector<std::string> lines;
  for (int i = 0; i < 50; ++i) lines.push_back("line " + std::to_string(i));
  // Twelve rows high leaves ten inner rows for the fifty lines.
  const auto firstAndLast = [&](int scroll) {
    m.lowerScroll = scroll;
    const std::vector<std::string> rows =
        trimmedRows(renderScrollPane(m, "T", lines, rect{0, 0, 30, 12}));
    EXPECT_EQ(rows.size(), 10u);
    return rows.front() + ".." + rows.back();
  };
  EXPECT_EQ(firstAndLast(0), "line 40..line 49");
  EXPECT_EQ(firstAndLast(15), "line 25..line 34");
  EXPECT_EQ(firstAndLast(100), "line 0..line 9");
  EXPECT_EQ(firstAndLast(-3), "line 40..line 49");
  EXPECT_EQ(m.lowerScroll, -3);  // drawing never writes the clamp back

  // Fewer lines than rows: from the top, whatever the scroll.
  m.lowerScroll = 5;
  EXPECT_EQ(trimmedRows(renderScrollPane(m, "T", {"x", "y"}, rect{0, 0, 20, 6})),
            (std::vector<std::string>{"x", "y", "", ""}));
  EXPECT_EQ(trimmedRows(renderScrollPane(m, "T", {}, rect{0, 0, 20, 4}))[0], "(no entries)");
  // Long lines are cut at the inner edge.
  EXPECT_EQ(innerRows(renderScrollPane(m, "T", {std::string(40, 'z')}, rect{0, 0, 12, 3}))[0],
            std::string(10, 'z'));
}

TEST(SlowestJobs, RanksByRuntimeThenLaterUpdate) {
  JobSummary shadow = finished("shadow", 500);
  shadow.Shadow = true;
  JobSummary running = paneJob("running");
  running.StartedAt = "2024-05-01T00:00:00Z";
  // Shadow runs and the running job without an end time are left out, a failed run still counts,
  // and longer runs rank first.
  const Model m = panesModel({finished("a", 30, "2024-05-01T10:00:00Z"),
                              finished("b", 30, "2024-05-01T11:00:00Z"), finished("c", 31), shadow,
                              running, finished("f", 50, "2024-05-01T23:00:00Z", "failed"),
                              finished("a2", 30, "2024-05-01T10:00:00Z")});
  std::vector<std::string> ids;
  for (const JobSummary& j : slowestJobs(m, 20)) ids.push_back(j.JobID);
  // f at 50 s and c at 31 s lead; among the three 30 s runs b has the later update and comes
  // first, while a and a2 tie on both keys and keep their order from the job list.
  EXPECT_EQ(ids, (std::vector<std::string>{"f", "c", "b", "a", "a2"}));
  // The limit cuts the ranked list, and a limit of 0 yields nothing.
  EXPECT_EQ(slowestJobs(m, 2).size(), 2u);
  EXPECT_TRUE(slowestJobs(m, 0).empty());

  // Two runs of 0.2 s tie whatever their fractions, and the later update wins.
  JobSummary early = finished("early", 0, "2024-05-01T10:00:00Z");
  early.StartedAt = "2024-05-01T00:00:00Z";
  early.EndedAt = "2024-05-01T00:00:00.2Z";
  JobSummary late = finished("late", 0, "2024-05-01T11:00:00Z");
  late.StartedAt = "2024-05-01T00:00:00.9Z";
  late.EndedAt = "2024-05-01T00:00:01.1Z";
  ids.clear();
  for (const JobSummary& j : slowestJobs(panesModel({early, late}), 20)) ids.push_back(j.JobID);
  EXPECT_EQ(ids, (std::vector<std::string>{"late", "early"}));
}

Model twentyFive() {
  std::vector<JobSummary> jobs;
  // Runs r01 to r25 last 1 to 25 minutes, so rank follows the number in the id.
  for (int i = 1; i <= 25; ++i) jobs.push_back(finished(fmt::format("r{:02d}", i), i * 60));
  return panesModel(jobs);
}

TEST(SlowestPane, TableOfTheTwentySlowest) {
  std::vector<JobSummary> jobs = twentyFive().jobs;
  jobs.push_back(finished("long-job", 3725));
  jobs.push_back(finished("short", 42));
  Model m = panesModel(jobs);
  m.showSlowest = true;
  // Twenty-four rows high leaves 22 inner rows: the header, twenty runs and one blank row.
  const std::string panel = renderLower(m, rect{0, 0, 70, 24});
  EXPECT_EQ(titleOf(panel), "Slowest runs · top 20 by runtime");
  const std::vector<std::string> rows = trimmedRows(panel);
  ASSERT_EQ(rows.size(), 22u);
  EXPECT_EQ(rows[0], "JOB                  STATUS    RUNTIME   NAME");
  // From an hour up the runtime shows hours and minutes only, so 3725 s reads 1h02m; with long-job
  // first, r25 down to r07 fill the other nineteen places.
  EXPECT_EQ(rows[1], "long-job             completed 1h02m     name-long-job");
  EXPECT_EQ(rows[2], "r25                  completed 25m00s    name-r25");
  EXPECT_EQ(rows[20], "r07                  completed 7m00s     name-r07");
  EXPECT_EQ(rows[21], "");  // only 20 runs, "short" and the rest left out
  EXPECT_EQ(stripSGR(panel).find("short"), std::string::npos);

  Model one = panesModel({finished("s", 42)});
  one.showSlowest = true;
  // RUNTIME begins at column 31, after the 21-column JOB and 10-column STATUS; a run under a
  // minute still shows 0m.
  EXPECT_EQ(trimmedRows(renderLower(one, rect{0, 0, 70, 5}))[1].substr(31, 5), "0m42s");

  // Three centuries: the run time is not capped.
  JobSummary ages = finished("ages", 0);
  ages.StartedAt = "1900-01-01T00:00:00Z";
  ages.EndedAt = "2200-01-03T00:00:00Z";
  Model old = panesModel({ages});
  old.showSlowest = true;
  // The hours part grows to as many digits as it needs and is not cut.
  EXPECT_EQ(trimmedRows(renderLower(old, rect{0, 0, 70, 5}))[1].substr(31, 11), "2629800h00m");
}

TEST(SlowestPane, LowPaneShowsLeastSlowUntilScrolledBack) {
  Model m = twentyFive();
  m.showSlowest = true;
  // Six rows high leaves four inner rows, so with no scroll the pane shows the end of the 21-row
  // table: the 17th to 20th slowest.
  std::vector<std::string> rows = trimmedRows(renderLower(m, rect{0, 0, 60, 6}));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].substr(0, 3), "r09");  // 17th slowest
  EXPECT_EQ(rows[3].substr(0, 3), "r06");  // 20th slowest
  // 17 is the 21 table rows less the 4 visible, the furthest back, which brings the header to the
  // top.
  m.lowerScroll = 17;
  rows = trimmedRows(renderLower(m, rect{0, 0, 60, 6}));
  EXPECT_EQ(rows[0].substr(0, 3), "JOB");
  EXPECT_EQ(rows[1].substr(0, 3), "r25");
}

TEST(SlowestPane, NameColumnWidth) {
  JobSummary j = finished("x", 10);
  j.Name = std::string(40, 'n');
  Model m = panesModel({j});
  m.showSlowest = true;
  // Inner width 58 leaves 17 columns for the name; a narrow pane still 8.
  EXPECT_EQ(trimmedRows(renderLower(m, rect{0, 0, 60, 4}))[1].substr(41), std::string(17, 'n'));
  // NAME starts at column 41, so inner width 58 leaves 17 columns; at width 200 the whole
  // 40-character name fits.
  EXPECT_EQ(trimmedRows(renderLower(m, rect{0, 0, 200, 4}))[1].substr(41).size(), 40u);
  const std::vector<std::string> narrow = plainLines(renderSlowest(m, rect{0, 0, 30, 4}));
  EXPECT_EQ(tui::Width(narrow[2]), 30);  // the wide row is cut at the frame
}

TEST(SlowestPane, NoFinishedRunsKeepsTitleUnstyled) {
  Model m = panesModel({paneJob("a")});
  m.showSlowest = true;
  const std::string panel = renderLower(m, rect{0, 0, 50, 5});
  // The top line equals boxTopLine with the false flag byte for byte, styling included, as plain
  // text and as drawn.
  EXPECT_EQ(plainLines(panel)[0],
            stripSGR(boxTopLine(50, "Slowest runs · top 20 by runtime", false)));
  EXPECT_EQ(panel.substr(0, panel.find('\n')),
            boxTopLine(50, "Slowest runs · top 20 by runtime", false));
  EXPECT_EQ(trimmedRows(panel), (std::vector<std::string>{"no completed runs yet", "", ""}));
}

TEST(LowerPane, ChoosesByFlagsInPriorityOrder) {
  Model m = panesModel({paneJob("a")});
  m.showEvents = true;
  m.showLogs = true;
  m.showSlowest = true;
  // Events wins over Logs and Logs over Slowest when several flags are set.
  EXPECT_EQ(titleOf(renderLower(m, rect{0, 0, 60, 5})).substr(0, 6), "Events");
  m.showEvents = false;
  EXPECT_EQ(titleOf(renderLower(m, rect{0, 0, 60, 5})).substr(0, 4), "Logs");
  m.showLogs = false;
  EXPECT_EQ(titleOf(renderLower(m, rect{0, 0, 60, 5})).substr(0, 7), "Slowest");
  // A zero height or width draws nothing at all, not even a frame.
  EXPECT_EQ(renderLower(m, rect{0, 0, 60, 0}), "");
  EXPECT_EQ(renderLower(m, rect{0, 0, 0, 5}), "");
}

TEST(LowerPane, HintPanelCentresTheKeys) {
  const Model m = panesModel({paneJob("a")});
  const std::string hint = "press e: event table · l: log tail · s: slowest runs · ?: help";
  // With no pane flag set, the Activity hint panel is drawn.
  const std::string panel = renderLower(m, rect{0, 0, 80, 7});
  EXPECT_EQ(titleOf(panel), "Activity");
  const std::vector<std::string> rows = innerRows(panel);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(trimRight(rows[0]), "");
  EXPECT_EQ(trimRight(rows[1]), "");
  // The hint is 62 columns in an inner width of 78, so (78 − 62) / 2 = 8 spaces pad its left, on
  // the middle of five rows.
  EXPECT_EQ(trimRight(rows[2]), std::string(8, ' ') + hint);
  EXPECT_EQ(trimRight(rows[4]), "");
  // A pane too low for content keeps only its frame.
  EXPECT_EQ(plainLines(renderLower(m, rect{0, 0, 80, 2})).size(), 2u);
}

TEST(LowerPane, LogAndEventTextsCannotReachTheTerminalAsSequences) {
  // The job id, log lines and read error carry escape sequences, BEL, invalid UTF-8 and a two-byte
  // C1 control.
  Model m = panesModel({paneJob("a\x1b[2J")});
  m.showLogs = true;
  m.logTailJob = "a\x1b[2J";
  m.logTail = {"\x1b[2J\x1b[H cleared", "\x1b]0;title\x07", "bad \xff utf8", "c1 \xc2\x9b"};
  m.logTailErr = "read: \x1b[31mred";
  // stripSGR removes the renderer's own colour codes first, so any escape byte left over must have
  // come from the texts.
  std::string text = stripSGR(renderLower(m, rect{0, 0, 60, 8}));
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  EXPECT_EQ(text.find('\x07'), std::string::npos);
  EXPECT_EQ(text.find("\xc2\x9b"), std::string::npos);
  EXPECT_NE(text.find("[2J"), std::string::npos);  // shown, harmless

  m.showLogs = false;
  m.showEvents = true;
  // The event's message, data value, type and the events map key each hold an escape.
  Event e = event(1, "msg \x1b[1A", JsonObject{{"k", "v\x1b[31m"}});
  e.Type = "\x1b[H";
  m.events["a\x1b[2J"] = {e};
  text = stripSGR(renderLower(m, rect{0, 0, 110, 6}));
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace orvik::monitor
