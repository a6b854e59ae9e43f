/*
 * Checks the whole frame: render gives the styled string, the fixture's frame gives its plain
 * lines, and computeLayout gives the rects the panels are drawn into. withJob and sized build
 * models of a given terminal size, with or without one running job. The tests cover loading and
 * too-small frames, background and colour-profile styling, golden frames, the joins between panels
 * in narrow and wide layouts, panels starting exactly where the layout puts them, the DrawFrame
 * settings, and visible replacement of control bytes from job, event and log text.
 */
#include "monitor/view/view.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "frame_fixture.h"
#include "json/json.h"
#include "monitor/model/layout.h"
#include "monitor/view/charts.h"
#include "monitor/view/jobs_panel.h"
#include "monitor/view/metrics_panel.h"
#include "monitor/view/plain_text.h"
#include "tui/blocks.h"
#include "tui/width.h"

namespace orvik::monitor {
namespace {

using namespace std::chrono_literals;
using plain::plainLines;
using plain::stripSGR;

using frametest::fixedNow;
using frametest::frame;
using frametest::sized;

// sized comes from the frame fixture; on top of it this adds one running job and its jobByID
// entry, clears loading, and sets the last refresh 250ms before fixedNow so the header reads
// "refresh 250ms".
Model withJob(int w, int h) {
  Model m = sized(w, h);
  JobSummary j;
  j.JobID = "j1";
  j.Name = "train";
  j.Status = "running";
  m.jobs.push_back(j);
  m.jobByID["j1"] = 0;
  m.loading = false;
  m.lastRefresh = fixedNow - 250ms;
  return m;
}

std::string spaces(int n) {
  return std::string(static_cast<std::size_t>(n), ' ');
}

TEST(Frame, LoadingBeforeTheFirstWindowSize) {
  Model m = New(Config{}, nullptr);
  EXPECT_EQ(render(m), "loading orvik monitor…");
  // The loading line is 22 columns, so in 30 columns it gets 4 spaces on each side, with padded
  // blank lines above and below in 3 rows.
  m.width = 30;  // a size without the ready flag: centred, not yet laid out
  m.height = 3;
  EXPECT_EQ(render(m), spaces(30) + "\n    loading orvik monitor…    \n" + spaces(30));
}

// Until the background is settled nothing but the loading line is drawn, so a
// dark terminal never sees a frame in the light colours first.
TEST(Frame, LoadingUntilTheBackgroundIsSettled) {
  Model m = withJob(60, 20);
  // While the background is still Awaited, the frame holds only the loading line placed in the
  // middle of 60 by 20.
  m.background = BackgroundState::Awaited;
  EXPECT_EQ(stripSGR(render(m)), tui::Place(60, 20, "loading orvik monitor…"));
  for (BackgroundState settled : {BackgroundState::Known, BackgroundState::Unknown}) {
    m.background = settled;
    EXPECT_NE(stripSGR(render(m)).find("Orvik monitor"), std::string::npos);
  }
}

// On an unknown background titles, marks and frames are drawn in the
// terminal's default foreground, the status colours in mid-tones that read
// on black and on white (the light background's green does not on both).
TEST(Frame, UnknownBackgroundDrawsOneBackgroundColoursInTheDefaultForeground) {
  Model m = withJob(100, 30);
  const std::string known = render(m);
  // With a known background the titles carry a 24-bit colour. With Unknown none of those colours
  // appear; titles and borders use the default-foreground sequence and "running" keeps a status
  // colour.
  EXPECT_NE(known.find("\x1b[38;2;58;58;58m"), std::string::npos);  // #3a3a3a titles
  m.background = BackgroundState::Unknown;
  const std::string unknown = render(m);
  EXPECT_EQ(unknown.find("\x1b[38;2;58;58;58m"), std::string::npos);
  EXPECT_EQ(unknown.find("\x1b[38;2;255;255;255m"), std::string::npos);
  EXPECT_NE(unknown.find("\x1b[1m\x1b[39mOrvik monitor"), std::string::npos);
  EXPECT_EQ(unknown.find("\x1b[38;2;139;139;139m"), std::string::npos);
  EXPECT_NE(unknown.find("\x1b[39m╭─ "), std::string::npos);         // the border
  EXPECT_NE(unknown.find("\x1b[38;2;0;138;0m"), std::string::npos);  // "running"
  // Only the styling changes: with the escapes removed, both frames hold the same text.
  EXPECT_EQ(stripSGR(unknown), stripSGR(known));
}

// A terminal of 8 colours is given its own colours by number, never a
// 24-bit one to be brought down to the nearest of its colours; the
// selected job is black on yellow without bold, which many terminals show
// as grey.
TEST(Frame, EightColoursAreTheTerminalsOwn) {
  Model m = withJob(100, 30);
  m.profile = tui::ColorProfile::Ansi8;
  const std::string eight = render(m);
  // Under Ansi8 no 24-bit foreground or background sequence is ever written.
  EXPECT_EQ(eight.find("\x1b[38;2;"), std::string::npos);
  EXPECT_EQ(eight.find("\x1b[48;2;"), std::string::npos);
  EXPECT_NE(eight.find("\x1b[39m╭─ "), std::string::npos);  // the border: default foreground
  EXPECT_NE(eight.find("\x1b[30m\x1b[43m>"), std::string::npos);
  // Bold never comes just before the selected row's black foreground.
  EXPECT_EQ(eight.find("\x1b[1m\x1b[30m"), std::string::npos);
  // The text under the Ansi8 styling matches the default profile frame.
  EXPECT_EQ(stripSGR(eight), stripSGR(render(withJob(100, 30))));
}

TEST(Frame, TerminalTooSmallIsOneBareLine) {
  struct tc {
    int w, h;
    const char* want;
  };
  const tc cases[] = {
      {49, 20, "terminal too small: 49x20 (minimum 50x14)"},
      {120, 13, "terminal too small: 120x13 (minimum 50x14)"},
      {0, 0, "terminal too small: 0x0 (minimum 50x14)"},
  };
  // Each case is under 50 by 14 in at least one dimension and gives the bare message with no
  // padding.
  for (const tc& c : cases) EXPECT_EQ(render(withJob(c.w, c.h)), c.want);
  // The minimum size itself is laid out as a full frame of 14 lines.
  EXPECT_EQ(frame(sized(50, 14)).size(), 14u);  // the minimum itself is laid out
}

TEST(Frame, NoJobsGolden) {
  const std::vector<std::string> want = {
      "╭─ Orvik monitor ──────────────────────────────────────────╮",
      "│running 0  completed 0  failed 0  cancelled 0  orphaned 0 │",
      "│attention 0                                               │",
      "│jobs 0 · events 0                                         │",
      "│mode sqlite  ·  refresh –                                 │",
      "╰──────────────────────────────────────────────────────────╯",
      "",
      "",
      "╭─ Status ─────────────────────────────────────────────────╮",
      "│                                                          │",
      "│                      loading jobs…                       │",
      "│                                                          │",
      "│                                                          │",
      "╰──────────────────────────────────────────────────────────╯",
      "────────────────────────────────────────────────────────────",
      "jobs: 0 · sel:  · mode: sqlite · refresh – ago · q quit · ? ",
  };
  // Without jobs the status pane shows "loading jobs…", and the status line is cut at 60 columns.
  EXPECT_EQ(frame(sized(60, 16)), want);
}

TEST(Frame, NoJobsMessageByState) {
  struct tc {
    const char* name;
    bool loading;
    bool empty;
    const char* emptyMsg;
    const char* mode;
    const char* want;
  };
  const char* missing = "no jobs found: jobs.sqlite is missing and no event mirrors are present";
  // Loading comes before empty, emptyMsg is shown only when empty, empty with no message in
  // fallback mode gets its own text, and every other case reads "no jobs found".
  const tc cases[] = {
      {"loading wins over empty", true, true, missing, "sqlite", "loading jobs…"},
      {"empty with its message", false, true, missing, "fallback", missing},
      {"empty without a message, fallback", false, true, "", "fallback",
       "no jobs found; reading fallback event mirrors"},
      {"message kept but not empty", false, false, missing, "sqlite", "no jobs found"},
      {"plain", false, false, "", "sqlite", "no jobs found"},
  };
  for (const tc& c : cases) {
    Model m = sized(120, 30);
    m.loading = c.loading;
    m.empty = c.empty;
    m.emptyMsg = c.emptyMsg;
    m.mode = c.mode;
    const layout l = computeLayout(m);
    const std::vector<std::string> lines = frame(m);
    ASSERT_EQ(lines.size(), 30u) << c.name;
    EXPECT_NE(lines[static_cast<std::size_t>(l.lower.y)].find("╭─ Status ─"), std::string::npos)
        << c.name;
    // Centred in the pane: the middle inner row holds the message.
    const std::string row = lines[static_cast<std::size_t>(l.lower.y + 1 + (l.lower.h - 2) / 2)];
    EXPECT_NE(row.find(c.want), std::string::npos) << c.name << ": " << row;
    // Nothing of the jobs, metrics or chart panels.
    for (int y = l.body.y; y < l.body.y + l.body.h; ++y) {
      // Without jobs every body row is blank once trailing spaces are trimmed.
      EXPECT_EQ(plain::trimRight(lines[static_cast<std::size_t>(y)]), "") << c.name << " row " << y;
    }
  }
}

TEST(Frame, HelpNarrowGolden) {
  const Model base = withJob(60, 26);
  Model m = base;
  m.help = true;
  const layout l = computeLayout(m);
  // 60 columns gives the narrow layout, which stacks its panels.
  ASSERT_TRUE(l.narrow);
  std::vector<std::string> want = {
      "╭─ Orvik monitor ──────────────────────────────────────────╮",
      "│running 1  completed 0  failed 0  cancelled 0  orphaned 0 │",
      "│attention 0                                               │",
      "│jobs 1 · events 0                                         │",
      "│mode sqlite  ·  refresh 250ms                             │",
      "╰──────────────────────────────────────────────────────────╯",
      "",
  };
  // The body: the jobs panel as it draws itself, an empty padded line where
  // the charts would follow, then empty lines down to the body height.
  const std::vector<std::string> jobs = plainLines(renderJobs(m, l.jobs));
  want.insert(want.end(), jobs.begin(), jobs.end());
  // Two lines padded to the full width follow the jobs panel.
  want.push_back(spaces(60));
  want.push_back(spaces(60));
  while (want.size() < static_cast<std::size_t>(l.body.y + l.body.h)) want.emplace_back("");
  // The help box is cut to the height of the lower pane, so only the first keys show, and the
  // status line is cut at 60 columns.
  const std::vector<std::string> rest = {
      "",
      "╭─ Help ───────────────────────────────────────────────────╮",
      "│orvik monitor                                             │",
      "│                                                          │",
      "│up/down or j/k   move in list/table                       │",
      "│tab / shift+tab  move focus                               │",
      "│enter            pin/unpin job                            │",
      "│left/right [ ]   pan x                                    │",
      "╰──────────────────────────────────────────────────────────╯",
      "────────────────────────────────────────────────────────────",
      "jobs: 1 · sel: j1 · mode: sqlite · refresh 250ms ago · q qui",
  };
  want.insert(want.end(), rest.begin(), rest.end());
  EXPECT_EQ(frame(m), want);
}

TEST(Frame, HelpWideShowsOnlyTheJobsPanelInTheBody) {
  Model m = withJob(120, 30);
  m.help = true;
  const layout l = computeLayout(m);
  ASSERT_FALSE(l.narrow);
  const std::vector<std::string> lines = frame(m);
  ASSERT_EQ(lines.size(), 30u);
  const std::vector<std::string> jobs = plainLines(renderJobs(m, l.jobs));
  // In the wide layout with help on, the jobs panel alone fills the body height.
  ASSERT_EQ(jobs.size(), static_cast<std::size_t>(l.body.h));
  for (int i = 0; i < l.body.h; ++i) {
    // The jobs panel, then the two one-column gaps and nothing else.
    EXPECT_EQ(lines[static_cast<std::size_t>(l.body.y + i)],
              jobs[static_cast<std::size_t>(i)] + "  ");
  }
  EXPECT_EQ(lines[static_cast<std::size_t>(l.lower.y)].rfind("╭─ Help ─", 0), 0u);
}

TEST(Frame, HelpInALowPaneShowsTheNotice) {
  // At 24 rows the lower pane is 7 high: too low for the help box.
  Model m = withJob(80, 24);
  m.help = true;
  const layout l = computeLayout(m);
  // renderHelp needs 8 rows, so a 7-row pane draws the notice on its top row.
  ASSERT_EQ(l.lower.h, 7);
  const std::vector<std::string> lines = frame(m);
  EXPECT_EQ(lines[static_cast<std::size_t>(l.lower.y)], "help needs a larger window");
}

TEST(Frame, NarrowBodyStacksJobsAndChartsWithoutMetrics) {
  Model m = withJob(80, 30);
  m.metrics = {"loss"};
  const layout l = computeLayout(m);
  ASSERT_TRUE(l.narrow);
  std::vector<std::string> want = plainLines(renderJobs(m, l.jobs));
  // A single blank padded line separates the jobs panel from the charts, and each chart line is
  // padded to 80 columns.
  want.push_back(spaces(80));
  for (const std::string& c : plainLines(renderCharts(m, l))) {
    want.push_back(c + spaces(80 - tui::Width(c)));
  }
  const std::vector<std::string> lines = frame(m);
  ASSERT_GE(lines.size(), static_cast<std::size_t>(l.body.y) + want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(lines[static_cast<std::size_t>(l.body.y) + i], want[i]) << "body row " << i;
  }
  // No Metrics panel appears anywhere in the narrow frame.
  EXPECT_EQ(render(m).find("Metrics"), std::string::npos);
}

TEST(Frame, WideBodyJoinsThreePanelsWithOneColumnGaps) {
  Model m = withJob(120, 30);
  m.metrics = {"loss"};
  const layout l = computeLayout(m);
  ASSERT_FALSE(l.narrow);
  const std::vector<std::string> jobs = plainLines(renderJobs(m, l.jobs));
  const std::vector<std::string> metrics = plainLines(renderMetrics(m, l.metrics));
  const std::vector<std::string> charts = plainLines(renderCharts(m, l));
  const std::vector<std::string> lines = frame(m);
  for (std::size_t i = 0; i < static_cast<std::size_t>(l.body.h); ++i) {
    // Each wide body row is jobs, metrics and charts joined by single spaces.
    EXPECT_EQ(lines[static_cast<std::size_t>(l.body.y) + i],
              jobs[i] + " " + metrics[i] + " " + charts[i])
        << "body row " << i;
  }
}

TEST(Frame, FullFramesFillTheTerminalExactly) {
  // Sizes from the minimum up, each drawn both with no jobs and with one job.
  const int sizes[][2] = {{50, 14}, {80, 24}, {109, 30}, {110, 40}, {160, 50}, {250, 60}};
  for (const auto& s : sizes) {
    for (bool jobs : {false, true}) {
      Model m = jobs ? withJob(s[0], s[1]) : sized(s[0], s[1]);
      m.metrics = {"acc", "loss"};
      const std::vector<std::string> lines = frame(m);
      EXPECT_EQ(lines.size(), static_cast<std::size_t>(s[1]))
          << s[0] << "x" << s[1] << " jobs " << jobs;
      for (const std::string& line : lines) {
        EXPECT_LE(tui::Width(line), s[0]) << s[0] << "x" << s[1] << ": " << line;
      }
      // Lines may be narrower than the terminal, but the status line is padded to exactly its
      // width.
      EXPECT_EQ(tui::Width(lines.back()), s[0]);
    }
  }
}

// The text of line `row` from column `col` on; every glyph of these frames
// is one column wide.
std::string fromColumn(const std::vector<std::string>& lines, int row, int col) {
  // An out-of-range row gives "<no row>" instead of indexing past the end, so the prefix check
  // fails with a readable value.
  if (row < 0 || static_cast<std::size_t>(row) >= lines.size()) return "<no row>";
  const std::string& line = lines[static_cast<std::size_t>(row)];
  std::size_t i = 0;
  // Each step skips one decoded code point, which is one column only because these frames hold
  // one-column glyphs; the loop stops at the end of the line.
  for (int c = 0; c < col && i < line.size(); ++c) i += DecodeRune(line, i).size;
  return line.substr(i);
}

bool startsWith(const std::string& s, std::string_view prefix) {
  // compare clamps to the length of s, so a string shorter than the prefix never matches.
  return s.compare(0, prefix.size(), prefix) == 0;
}

// Every frame from the minimum size up has exactly `height` lines, and each
// panel starts on the row (and column) that the layout gives it, so that
// mouse hit-testing, which uses the same layout, meets what is drawn.
TEST(Frame, EveryPanelStartsWhereTheLayoutPutsIt) {
  enum class State { jobs, noJobs, help };
  // 8 widths, heights 14 to 70 and three states make 1368 frames in all.
  for (const int w : {50, 51, 79, 109, 110, 111, 160, 250}) {
    for (int h = 14; h <= 70; ++h) {
      for (const State state : {State::jobs, State::noJobs, State::help}) {
        Model m = state == State::noJobs ? sized(w, h) : withJob(w, h);
        m.help = state == State::help;
        m.metrics = {"acc", "loss", "lr"};
        const layout l = computeLayout(m);
        const std::vector<std::string> lines = frame(m);
        SCOPED_TRACE(testing::Message() << w << "x" << h << " state " << static_cast<int>(state));
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(h));

        EXPECT_TRUE(startsWith(lines[0], "╭─ Orvik monitor"));
        EXPECT_TRUE(startsWith(lines[static_cast<std::size_t>(l.header.h - 1)], "╰"));
        // Only panels at least 2 rows high are checked, which leaves room for both their top and
        // bottom borders.
        if (state != State::noJobs && l.jobs.h >= 2) {
          EXPECT_TRUE(startsWith(fromColumn(lines, l.jobs.y, l.jobs.x), "╭─ Jobs"));
          EXPECT_TRUE(startsWith(fromColumn(lines, l.jobs.y + l.jobs.h - 1, l.jobs.x), "╰"));
        }
        if (state == State::jobs) {
          if (l.metrics.h >= 2) {
            EXPECT_TRUE(startsWith(fromColumn(lines, l.metrics.y, l.metrics.x), "╭─ Metrics"));
          }
          // Charts under 2 rows high are skipped, as the jobs panel is above.
          for (const chartRect& cr : l.charts) {
            if (cr.h < 2) continue;
            EXPECT_TRUE(startsWith(fromColumn(lines, cr.y, cr.x), "╭─ ")) << "chart " << cr.metric;
            EXPECT_TRUE(startsWith(fromColumn(lines, cr.y + cr.h - 1, cr.x), "╰"))
                << "chart " << cr.metric;
          }
        }
        const std::string lowerTop = fromColumn(lines, l.lower.y, 0);
        // A lower pane under 8 rows shows the help notice instead of a box.
        if (state == State::help && l.lower.h < 8) {
          EXPECT_EQ(lowerTop, "help needs a larger window");
        } else {
          EXPECT_TRUE(startsWith(lowerTop, "╭─ ")) << lowerTop;
          EXPECT_TRUE(startsWith(fromColumn(lines, l.lower.y + l.lower.h - 1, 0), "╰"));
        }
        // The rule sits on the row just above the status line.
        EXPECT_TRUE(startsWith(lines[static_cast<std::size_t>(l.statusY - 1)], "───"));
        EXPECT_TRUE(startsWith(lines[static_cast<std::size_t>(l.statusY)], "jobs: "));
      }
    }
  }
}

TEST(View, AlternateScreenAndCellMotionMouse) {
  const Model m = withJob(80, 24);
  // DrawFrame carries render's string as its content, with the alternate screen and cell-motion
  // mouse on; before any size it holds just the loading line.
  const tui::View v = DrawFrame(m);
  EXPECT_EQ(v.content, render(m));
  EXPECT_TRUE(v.altScreen);
  EXPECT_EQ(v.mouse, tui::MouseMode::CellMotion);
  EXPECT_EQ(DrawFrame(New(Config{}, nullptr)).content, "loading orvik monitor…");
}

// Every escape in a frame must be an SGR sequence of the styling layer, and
// the rest must be valid UTF-8 with no control other than the line feed.
::testing::AssertionResult onlyStylingEscapes(const std::string& frameText) {
  // Styling sequences are stripped first, so any escape left over shows up as a control character
  // and fails.
  const std::string plainText = stripSGR(frameText);
  std::size_t pos = 0;
  while (pos < plainText.size()) {
    const DecodedRune d = DecodeRune(plainText, pos);
    if (d.rune == kInvalidRune) return ::testing::AssertionFailure() << "invalid UTF-8 at " << pos;
    // The line feed is allowed because frames span many lines; a tab is not.
    const bool control = (d.rune < 0x20 && d.rune != U'\n') || (d.rune >= 0x7f && d.rune <= 0x9f);
    if (control) {
      return ::testing::AssertionFailure()
             << "control U+" << std::hex << unsigned(d.rune) << std::dec << " near \""
             << plainText.substr(pos > 20 ? pos - 20 : 0, 40) << "\"";
    }
    pos += d.size;
  }
  return ::testing::AssertionSuccess();
}

TEST(UntrustedText, HostileStateHomeTextCannotReachTheTerminal) {
  // The same string is appended to each text field of the job, its event, its metric and its log
  // tail below.
  const std::string hostile =
      "\x1b[2J\x1b]0;pwned\x07\x1b[31m\x9b"
      "1;1H\xc2\x9b"
      "5m\xff\x0d";
  Model m = withJob(200, 50);
  JobSummary& j = m.jobs[0];
  j.JobID = "id" + hostile;
  j.Name = "name" + hostile;
  j.Status = "running" + hostile;
  j.Command = "cmd" + hostile;
  j.Notes = "note" + hostile;
  j.Tags = {"tag" + hostile};
  // These control characters exist only as JSON escapes, so they appear only once the JSON is
  // parsed for display.
  j.RunJSON = R"({"host":"h\u001b[2J","user":"u\u009b"})";
  m.jobByID = {{j.JobID, 0}};
  m.pinned = {{j.JobID, true}};
  Event e;
  e.JobID = j.JobID;
  e.Seq = 1;
  e.Type = "metric" + hostile;
  e.Level = "info" + hostile;
  e.Message = "msg" + hostile;
  e.CreatedAt = "2024-05-01T12:00:00Z" + hostile;
  // decodeData returns a pair; only its first member, the decoded data, is used.
  e.Data = decodeData(R"({"k\u001b":"v\u001b[2J\u009b"})").first;
  m.events[j.JobID] = {e};
  m.points[SeriesKey{j.JobID, "loss" + hostile}] = {MakePoint("e1", 1, 1, 0.5)};
  m.metrics = {"loss" + hostile};
  m.logTailJob = j.JobID;
  m.logTail = {"log" + hostile, hostile};
  m.logTailErr = "stdout: " + hostile;

  // Four frames: the events, logs and slowest panes, then help, with exactly one flag on in each.
  for (int pane = 0; pane < 4; ++pane) {
    m.showEvents = pane == 0;
    m.showLogs = pane == 1;
    m.showSlowest = pane == 2;
    m.help = pane == 3;
    const std::string out = render(m);
    EXPECT_TRUE(onlyStylingEscapes(out)) << "pane " << pane;
    // The escapes show up as visible text instead (the job name is in the
    // jobs panel in every one of these frames).
    EXPECT_NE(stripSGR(out).find("␛[2J␛]0;pwned␇␛[31m"), std::string::npos) << "pane " << pane;
  }
}

TEST(UntrustedText, NoJobsMessageIsMadeHarmless) {
  Model m = sized(120, 30);
  m.loading = false;
  m.empty = true;
  // The message for an empty job list passes through the same replacement as the job text.
  m.emptyMsg = "gone\x1b[2J";
  EXPECT_TRUE(onlyStylingEscapes(render(m)));
}

}  // namespace
}  // namespace orvik::monitor
