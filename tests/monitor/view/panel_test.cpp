/*
 * Tests the framing helpers behind every panel. panelBox joins a top line with a title, content
 * rows padded or cut to the inner width, and a bottom line, and it degrades for small rectangles.
 * The tests also check boxTopLine, boxBottomLine, fillLine and centeredPane on their own, and the
 * status colour and icon tables for each theme.
 */
#include "monitor/view/panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor/view/colors.h"
#include "monitor/view/plain_text.h"
#include "tui/style.h"
#include "tui/width.h"

namespace orvik::monitor {
namespace {

using plain::plainLines;
using plain::stripSGR;

TEST(PanelBox, FramesContentAndDropsWhatDoesNotFit) {
  // A height of 4 leaves two content rows, so "c" is dropped; a width of 10 leaves 8 inner
  // columns.
  const std::string box = panelBox(rect{0, 0, 10, 4}, "Jobs", "a\nb\nc", false);
  const std::vector<std::string> want = {
      "╭─ Jobs ─╮",
      "│a       │",
      "│b       │",
      "╰────────╯",
  };
  EXPECT_EQ(plainLines(box), want);
  for (const std::string& line : plainLines(box)) EXPECT_EQ(tui::Width(line), 10) << line;
}

TEST(PanelBox, PadsMissingContentRowsAndCutsWideOnes) {
  // A width of 8 leaves 6 inner columns: the digits are cut to six, three wide glyphs of two
  // columns fit, and the missing third row is padded with spaces.
  const std::string box = panelBox(rect{5, 9, 8, 5}, "", "0123456789\n界界界界", false);
  const std::vector<std::string> want = {
      "╭─  ───╮", "│012345│", "│界界界│", "│      │", "╰──────╯",
  };
  EXPECT_EQ(plainLines(box), want);
}

// The width panelLineWidth gives is taken for every line's width unmeasured:
// titles, footers and content cut or padded at any size must all match it.
TEST(PanelBox, LineWidthIsWhatEveryLineMeasures) {
  const std::string styled =
      tui::Style().Bold().Render("loss") + " [" + tui::Style().Faint().Render("●a ●b") + "]";
  const std::vector<std::string> titles = {"", "Jobs", styled, "界界界界界界界界", "a\tb"};
  const std::vector<std::string> footers = {"", "↑2 ↓3", "界界界界界界界界界界"};
  const std::vector<std::string> contents = {
      "", "a\nb", "0123456789abcdef\n界界界界界界界界\n" + styled, "\tx\n" + styled + "界"};
  // Every width from 0 to 14 and every height from 0 to 4 is tried with each title, footer and
  // content.
  for (int w = 0; w <= 14; ++w) {
    for (int h = 0; h <= 4; ++h) {
      const rect r{0, 0, w, h};
      const int lw = panelLineWidth(r);
      // Only from 7 columns and 2 rows is the line width pinned to the rectangle's width; narrower
      // top lines can come out wider than asked.
      if (w >= 7 && h >= 2) {
        EXPECT_EQ(lw, w) << w << "x" << h;
      }
      // A negative width means no line width is promised, so nothing is measured.
      if (lw < 0) continue;
      for (const std::string& title : titles) {
        for (const std::string& footer : footers) {
          for (const std::string& content : contents) {
            for (const std::string& line : plainLines(panelBox(r, title, content, false, footer))) {
              EXPECT_EQ(tui::Width(line), lw) << w << "x" << h << " " << line;
            }
          }
        }
      }
    }
  }
}

TEST(PanelBox, TooSmallRectanglesDegrade) {
  // One column or one row is too small for any frame, and the result is empty.
  EXPECT_EQ(panelBox(rect{0, 0, 1, 5}, "T", "x", false), "");
  EXPECT_EQ(panelBox(rect{0, 0, 5, 1}, "T", "x", false), "");
  // Two or three columns: no room for a top line, but the frame keeps its rows.
  const std::vector<std::string> three = plainLines(panelBox(rect{0, 0, 3, 3}, "T", "xy", false));
  // At 3x3 the top line is empty, and the one inner column keeps only "x" of "xy".
  EXPECT_EQ(three, (std::vector<std::string>{"", "│x│", "╰─╯"}));
  EXPECT_EQ(plainLines(panelBox(rect{0, 0, 2, 2}, "T", "", false)),
            (std::vector<std::string>{"", "╰╯"}));
}

TEST(PanelBox, StyledContentKeepsItsColourAndPlainContentTakesTheBorder) {
  const tui::Style red = tui::Style().Foreground(tui::Color::Hex("#ff0000"));
  const std::string box = panelBox(rect{0, 0, 12, 4}, "T", red.Render("hot") + "\ncold", false);
  // The box is split on newlines without stripping SGR, so each row keeps its escape codes for the
  // checks below.
  const std::vector<std::string> lines = [&] {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
      const std::size_t nl = box.find('\n', start);
      out.push_back(box.substr(start, nl == std::string::npos ? nl : nl - start));
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
    return out;
  }();
  ASSERT_EQ(lines.size(), 4u);
  // The red foreground as a truecolour sequence still comes right before "hot".
  EXPECT_NE(lines[1].find("\x1b[38;2;255;0;0mhot"), std::string::npos) << lines[1];
  // The unstyled row starts in 139,139,139, which is #8b8b8b.
  EXPECT_EQ(lines[2].rfind("\x1b[38;2;139;139;139m", 0), 0u) << lines[2];
}

TEST(BoxTopLine, CutsTitleToLeaveTheFrame) {
  // The frame takes 6 columns ("╭─ " and " ─╮"). At 7 that leaves one title column, at 12 the
  // whole title fits, and at 14 the 2 extra columns become "─".
  EXPECT_EQ(stripSGR(boxTopLine(7, "Status", false)), "╭─ S ─╮");
  EXPECT_EQ(stripSGR(boxTopLine(12, "Status", false)), "╭─ Status ─╮");
  EXPECT_EQ(stripSGR(boxTopLine(14, "Status", false)), "╭─ Status ───╮");
  // An empty title still keeps its two spaces, and the rest is filled with "─".
  EXPECT_EQ(stripSGR(boxTopLine(8, "", false)), "╭─  ───╮");
  // Three columns leave no room for the frame's 6, so the result is empty.
  EXPECT_EQ(boxTopLine(3, "Status", false), "");
  // From 4 to 6 columns the line keeps one title column and one "─": it
  // comes out 7 wide, wider than asked.
  EXPECT_EQ(stripSGR(boxTopLine(5, "Status", false)), "╭─ S ─╮");
}

TEST(BoxTopLine, CutKeepsTheTitleStyling) {
  const std::string title = styledTitle("Metrics", true);
  const std::string line = boxTopLine(9, title, false);
  // Nine columns leave 3 for the title after the 6 of the frame.
  EXPECT_EQ(stripSGR(line), "╭─ Met ─╮");
  // Bold survives the cut, so cutting counts visible columns and keeps the SGR codes.
  EXPECT_NE(line.find("\x1b[1m"), std::string::npos);
  EXPECT_NE(line.find("\x1b[38;2;201;201;201m"), std::string::npos);  // #c9c9c9
}

TEST(BoxBottomLine, Widths) {
  // The two corners take 2 of the 5 columns, and the 3 left are "─".
  EXPECT_EQ(stripSGR(boxBottomLine(5, false)), "╰───╯");
  EXPECT_EQ(stripSGR(boxBottomLine(2, false)), "╰╯");
  // One column is too narrow for both corners, so the result is empty.
  EXPECT_EQ(boxBottomLine(1, false), "");
}

TEST(FillLine, ExactWidth) {
  EXPECT_EQ(fillLine("abc", 6), "abc   ");
  EXPECT_EQ(fillLine("abcdef", 4), "abcd");
  EXPECT_EQ(fillLine("a\tb", 7), "a    b ");  // tab becomes four spaces
  EXPECT_EQ(fillLine("ab界", 3), "ab ");      // the wide char is dropped, the gap padded
  EXPECT_EQ(fillLine("abc", 0), "");
  // The cut counts visible columns, not the bytes of the bold codes.
  const std::string styled = fillLine(tui::Style().Bold().Render("abcdef"), 3);
  EXPECT_EQ(stripSGR(styled), "abc");
  EXPECT_EQ(tui::Width(styled), 3);
}

TEST(CenteredPane, CentresFaintMessageUnderStatusTitle) {
  // At 10 columns the title "Status" is cut to 4 columns. The message sits on the middle of the 3
  // inner rows with 3 spaces on each side of its 2 columns.
  const std::string pane = centeredPane("hi", rect{0, 0, 10, 5}, false);
  const std::vector<std::string> lines = plainLines(pane);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "╭─ Stat ─╮");
  EXPECT_EQ(lines[1], "│        │");
  EXPECT_EQ(lines[2], "│   hi   │");
  EXPECT_EQ(lines[3], "│        │");
  // The message is drawn faint (SGR 2).
  EXPECT_NE(pane.find("\x1b[2m"), std::string::npos);
  // At one column no frame is drawn, so the pane is empty.
  EXPECT_EQ(centeredPane("hi", rect{0, 0, 1, 5}, false), "");
}

TEST(CenteredPane, MessageWiderThanThePaneIsCut) {
  const std::vector<std::string> lines =
      plainLines(centeredPane("a long message", rect{0, 0, 8, 3}, false));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "│a long│");
}

TEST(StatusColours, ExactStatusTextsByTheme) {
  struct tc {
    const char* status;
    const char* dark;
    const char* light;
    const char* icon;
  };
  // Only the exact lowercase statuses get their own colour and icon; "Running", the empty status
  // and "queued" fall back to grey and "?". Running and orphaned use the same colour on both
  // themes.
  const tc cases[] = {
      {"failed", "#e66767", "#e34948", "✗"},    {"running", "#008300", "#008300", "●"},
      {"orphaned", "#d95926", "#d95926", "!"},  {"cancelled", "#c98500", "#b07400", "■"},
      {"completed", "#3987e5", "#2a78d6", "✓"}, {"Running", "#8b8b8b", "#8b8b8b", "?"},
      {"", "#8b8b8b", "#8b8b8b", "?"},          {"queued", "#8b8b8b", "#8b8b8b", "?"},
  };
  for (const tc& c : cases) {
    EXPECT_EQ(statusColor(c.status, true), tui::Color::Hex(c.dark)) << c.status;
    EXPECT_EQ(statusColor(c.status, false), tui::Color::Hex(c.light)) << c.status;
    EXPECT_EQ(statusIcon(c.status), c.icon) << c.status;
  }
  // The title colour also depends on the theme: light grey on dark and dark grey on light.
  EXPECT_EQ(titleColor(true), tui::Color::Hex("#c9c9c9"));
  EXPECT_EQ(titleColor(false), tui::Color::Hex("#3a3a3a"));
}

}  // namespace
}  // namespace orvik::monitor
