// What the log pane draws while it follows and while it is searched: stream
// marks, notices, the unfinished lines last, the search line, the marked
// matches and the match counter.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor/model/log_follow.h"
#include "monitor/view/lower_panes.h"
#include "monitor/view/plain_text.h"

namespace orvik::monitor {
namespace {

using plain::plainLines;

// Job "train" with its log pane open, following; not laid out (no
// terminal), so the pane draws into the rectangle it is given.
Model followed() {
  Model m = New(Config{}, nullptr);
  JobSummary j;
  j.JobID = "train";
  m.jobs.push_back(j);
  m.showEvents = false;
  m.showLogs = true;
  m.follow.on = true;
  m.follow.job = "train";
  m.logTailJob = "train";
  m.follow.lines = {
      {LogStream::out, false, "epoch 1 loss 0.9"},
      {LogStream::err, false, "dataloader worker 3 slow"},
      {LogStream::out, true, "log truncated"},
      {LogStream::out, false, "epoch 2 Loss 0.5"},
  };
  m.follow.partialErr = "train: 40%|████      |";
  return m;
}

const rect pane{0, 0, 49, 8};

TEST(LogPaneView, FollowedLinesInReadOrderWithTheUnfinishedLineLast) {
  const std::vector<std::string> want = {
      "╭─ Logs · train · follow ───────────────────────╮",
      "│[stdout] epoch 1 loss 0.9                      │",
      "│[stderr] dataloader worker 3 slow              │",
      "│[stdout] log truncated                         │",
      "│[stdout] epoch 2 Loss 0.5                      │",
      "│[stderr] train: 40%|████      |                │",
      "│                                               │",
      "╰───────────────────────────────────────────────╯",
  };
  EXPECT_EQ(plainLines(renderLower(followed(), pane)), want);
  // The notice is drawn faint, the lines are not.
  const std::string drawn = renderLower(followed(), pane);
  EXPECT_NE(drawn.find("\x1b[2mlog truncated"), std::string::npos);
  EXPECT_EQ(drawn.find("\x1b[2mepoch"), std::string::npos);
}

TEST(LogPaneView, ControlBytesAndInvalidUTF8InAFollowedLineShowAsSymbols) {
  Model m = followed();
  m.follow.partialErr.clear();
  m.follow.lines = {{LogStream::out, false, std::string("a\0b\xff\x1b[2Jc", 9)}};
  EXPECT_EQ(plain::innerRows(renderLower(m, pane))[0].rfind("[stdout] a␀b�␛[2Jc ", 0), 0u);
}

TEST(LogPaneView, SearchLineMatchesAndCounter) {
  Model m = followed();
  m.focus = focus::focusLower;
  m.search.open = true;
  m.search.query = "LOSS";
  m.search.current = 1;
  const std::vector<std::string> want = {
      "╭─ Logs · train · follow · match 2/2 ───────────╮",
      "│[stdout] epoch 1 loss 0.9                      │",
      "│[stderr] dataloader worker 3 slow              │",
      "│[stdout] log truncated                         │",
      "│[stdout] epoch 2 Loss 0.5                      │",
      "│[stderr] train: 40%|████      |                │",
      "│/LOSS█                                         │",
      "╰───────────────────────────────────────────────╯",
  };
  const std::string drawn = renderLower(m, pane);
  EXPECT_EQ(plainLines(drawn), want);
  // Both matches keep their own letters, on two backgrounds: the current
  // match (line 4) apart from the other.
  EXPECT_NE(drawn.find("48;2;237;161;0mloss"), std::string::npos);
  EXPECT_NE(drawn.find("48;2;57;135;229mLoss"), std::string::npos);

  m.search = LowerSearch{false, "nothing", -1};
  EXPECT_EQ(plainLines(renderLower(m, pane))[0],
            "╭─ Logs · train · follow · match 0/0 ───────────╮");
}

TEST(LogPaneView, TheTitleSaysPausedOnlyWhenTheViewMovedOffTheNewestLine) {
  Model m = followed();
  m.ready = true;
  m.width = 120;
  m.height = 40;
  m.lowerScroll = 3;  // five lines in a pane with room for more: nothing moved
  EXPECT_EQ(plainLines(renderLower(m, pane))[0].rfind("╭─ Logs · train · follow ─", 0), 0u);
  for (int i = 0; i < 60; ++i) m.follow.lines.push_back({LogStream::out, false, "more"});
  EXPECT_EQ(plainLines(renderLower(m, pane))[0].rfind("╭─ Logs · train · follow paused ─", 0), 0u);
}

}  // namespace
}  // namespace orvik::monitor
